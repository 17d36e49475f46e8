// Data input.
