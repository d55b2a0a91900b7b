// A library for the library holder's tests, built twice: the variants answer differently,
// so a test sees which file was loaded.
extern "C" int kelm_testlibrary_variant()
{
#if defined(KELM_TESTLIBRARY_one)
    return 1;
#else
    return 2;
#endif
}
