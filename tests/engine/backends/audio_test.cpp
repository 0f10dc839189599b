// Audio devices: to be written.
