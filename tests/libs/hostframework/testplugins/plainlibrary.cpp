// Exports one function with C linkage and no plugin metadata.
extern "C" int plainLibraryAnswer()
{
    return 42;
}
