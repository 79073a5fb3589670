// Program entry: start-up order, export to the run-parameter blocks, finalizer.
#pragma once

namespace kv {

int kv_main(int argc, char** argv);

}  // namespace kv
