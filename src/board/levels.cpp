// The level table: to be written.
