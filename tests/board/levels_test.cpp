// Level table tests: to be written.
