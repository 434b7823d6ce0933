// The one source of the target that precompiles the headers the test executables share.
