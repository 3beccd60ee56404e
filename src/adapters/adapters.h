// The adapters, one entry each; main() picks one by the name it was
// started as.
#pragma once

namespace adapt {

int lha_main(int argc, char** argv);
int pkunzip_main(int argc, char** argv);
int pkzip_main(int argc, char** argv);
int unpack_main(int argc, char** argv);
int pkunpak_main(int argc, char** argv);
int pak_main(int argc, char** argv);
int kepo_main(int argc, char** argv);
int less_main(int argc, char** argv);
int vz_main(int argc, char** argv);

}  // namespace adapt
