// Compiled only so that the target screenmill_test_pch builds the tests' precompiled header.
