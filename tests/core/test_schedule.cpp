// Tests written separately.
