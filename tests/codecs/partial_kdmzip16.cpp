// A deflate library without UPDATEONLYCRC: the binding must unload it and report it missing.
extern "C" {
__attribute__((visibility("default"))) short STARTDEFLATE(void*, short, unsigned*) { return 0; }
__attribute__((visibility("default"))) unsigned short DEFLATECHUNK(void*, const void*, unsigned short,
                                                                   unsigned short*, void*,
                                                                   unsigned short, unsigned short*,
                                                                   unsigned*) {
  return 2;
}
__attribute__((visibility("default"))) short DONEDEFLATE(void*) { return 0; }
}
