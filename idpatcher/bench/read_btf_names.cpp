#include <bpf/btf.h>

#include <cstring>
#include <memory>

// The yardstick: libbpf alone parses a file's BTF and reads each type's name.
int main(int, char** argv) {
  const std::unique_ptr<btf, decltype(&btf__free)> types(btf__parse(argv[1], nullptr), btf__free);
  if (!types) return 1;
  size_t letters = 0;
  for (unsigned id = 1, count = btf__type_cnt(types.get()); id < count; ++id) {
    const btf_type* const type = btf__type_by_id(types.get(), id);
    letters += std::strlen(btf__name_by_offset(types.get(), type->name_off));
  }
  return letters == 0;
}
