/*
 * Turns the command line into `Options`, runs the tool once, and maps the outcome to an exit
 * status: 0 for success or help, 2 for bad usage, 255 for a failed run. An error travels back as
 * text and is printed only here.
 */
#include <getopt.h>

#include <csignal>
#include <cstdio>

#include "idpatcher/run.h"

namespace {

constexpr int kUsageStatus = 2;
constexpr int kFailureStatus = 255;

constexpr char kUsage[] = R"(usage: idpatcher [<options>] <ELF object>

    -v, --verbose         be more verbose (show errors, etc)
        --btf <BTF data>  BTF data
        --no-fail         do not fail if .BTF_ids section is not found
)";

constexpr option kOptions[] = {
    {"verbose", no_argument, nullptr, 'v'},
    {"btf", required_argument, nullptr, 'b'},
    {"no-fail", no_argument, nullptr, 'n'},
    {"help", no_argument, nullptr, 'h'},
    {},
};

int usage(std::FILE* stream, int status) {
  std::fputs(kUsage, stream);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  idpatcher::Options options;
  // The "+" stops parsing at the first word that is not an option, so options must come before the
  // object's path.
  for (int letter; (letter = getopt_long(argc, argv, "+vh", kOptions, nullptr)) != -1;) {
    switch (letter) {
      case 'v':
        // One -v shows `kProgress` messages, a second adds `kDetail`.
        ++idpatcher::verbose;
        break;
      case 'b':
        options.btf_path = optarg;
        break;
      case 'n':
        options.no_fail = true;
        break;
      case 'h':
        return usage(stdout, 0);
      default:
        return usage(stderr, kUsageStatus);
    }
  }
  if (argc - optind != 1) return usage(stderr, kUsageStatus);
  options.path = argv[optind];

  // A file-size limit must fail the write, which is then undone, and not end the program half way.
  std::signal(SIGXFSZ, SIG_IGN);
  if (const auto done = idpatcher::run(options); !done) {
    idpatcher::eprintf(idpatcher::kAlways, "%s\n", done.error().c_str());
    return kFailureStatus;
  }
  return 0;
}
