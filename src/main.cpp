// korvesta: Monte Carlo transport of hadron and ion beams in matter.
#include "run/entry.hpp"

int main(int argc, char** argv) { return kv::kv_main(argc, argv); }
