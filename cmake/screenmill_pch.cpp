// Compiled only so that the target screenmill_pch builds the shared precompiled header.
