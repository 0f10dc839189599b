// Headless audio device: to be written.
