/*
 * Times `idpatcher` on a synthetic object against a program that only parses the same object with
 * libbpf, and reports the ratio. `make_object` fills a BTF blob group by group through
 * `add_ten_types`, saves it beside an assembly source whose symbols name some of those types, and
 * has `as` join the two. All these files go by relative names, so `main` moves to /tmp before it
 * builds or times anything.
 */
#include <bpf/btf.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "testing/bench/bench.h"

namespace {

constexpr int kTypes = 150'000;
constexpr int kSymbols = 5'000;

void run(std::vector<const char*> words) {
  words.push_back(nullptr);
  pid_t child = 0;
  int status = 0;
  // A nonzero status covers both a failing exit code and death by a signal. Either aborts the
  // benchmark, so a failed command is never timed as a fast one.
  if (posix_spawnp(&child, words[0], nullptr, nullptr, const_cast<char**>(words.data()), environ) ||
      waitpid(child, &status, 0) != child || status != 0) {
    std::abort();
  }
}

/// Adds ten types in about a kernel's proportions: functions with their prototypes, a struct or
/// a union, a typedef and pointers. Returns the kind and name of one of them.
std::string add_ten_types(btf* types, int group) {
  // 100,003 is prime and there are only 15,000 groups, so no two share a stem. Group 3 gives 3 *
  // 7919 = 23757, hence "driver23757_".
  const std::string stem = "driver" + std::to_string(group * 7919 % 100'003) + "_";
  const bool is_union = group % 8 == 0;
  const int record =
      (is_union ? btf__add_union : btf__add_struct)(types, (stem + "state").c_str(), 64);
  for (int field = 0; field < 8; ++field) {
    btf__add_field(types, ("field" + std::to_string(field)).c_str(), 1, is_union ? 0 : field * 32,
                   0);
  }
  btf__add_typedef(types, (stem + "t").c_str(), record);
  const int pointer = btf__add_ptr(types, btf__add_const(types, record));
  for (const char* verb : {"probe", "remove_device", "handle_interrupt"}) {
    const int prototype = btf__add_func_proto(types, 1);
    btf__add_func_param(types, "state", pointer);
    btf__add_func_param(types, "flags", 1);
    btf__add_func(types, (stem + verb).c_str(), BTF_FUNC_GLOBAL, prototype);
  }
  if (group % 4 == 0) return (is_union ? "union__" : "struct__") + stem + "state";
  return group % 4 == 1 ? "typedef__" + stem + "t" : "func__" + stem + "probe";
}

void make_object() {
  const std::unique_ptr<btf, decltype(&btf__free)> types(btf__new_empty(), btf__free);
  // Must be added first: it becomes type 1, which `add_ten_types` uses by number for fields and
  // parameters.
  btf__add_int(types.get(), "int", 4, BTF_INT_SIGNED);
  std::ofstream source("object.s");
  source << ".section .BTF\n.incbin \"types\"\n.section .BTF_ids, \"a\"\n";
  for (int group = 1; group <= kTypes / 10; ++group) {
    const std::string wanted = add_ten_types(types.get(), group);
    // 15,000 groups / 5,000 symbols = 3, so every third group gets a symbol.
    if (group % (kTypes / 10 / kSymbols) != 0) continue;
    // The group number keeps the labels distinct. Group 3 yields
    // "__BTF_ID__func__driver23757_probe__3".
    source << "__BTF_ID__" << wanted << "__" << group << ": .long 0\n";
  }
  // `as` reads this file below, so the buffered text must be flushed first.
  source.close();

  unsigned size = 0;
  const void* const raw = btf__raw_data(types.get(), &size);
  std::ofstream("types").write(static_cast<const char*>(raw), size);
  run({"as", "object.s", "-o", "object"});
}

}  // namespace

int main() {
  if (chdir("/tmp") != 0) return 1;
  make_object();
  const std::string yardstick = std::string(std::getenv("BUILD_DIR")) + "/bench/read_btf_names";
  const bench::Options options{.repetitions = 100};
  const double libbpf =
      bench::seconds("libbpf", [&] { run({yardstick.c_str(), "object"}); }, options);
  const double patch = bench::seconds("idpatcher", [] { run({"idpatcher", "object"}); }, options);
  bench::report("idpatcher: a run / libbpf's parse, 150,000 types", patch / libbpf, 1.5);
}
