/*
 * Walks the symbol table and files each "__BTF_ID__" symbol that lies in the identifiers' section
 * under the name it asks for. `symbols_collect` filters the symbols, `add` picks a table by the
 * word after the prefix, and `add_symbol` or `add_set` records the address. The first malformed
 * symbol ends the walk with an error. Names are kept as views into the ELF string table, so the
 * object must outlive the `BtfIds` filled here.
 */
#include "idpatcher/steps.h"

namespace idpatcher {
namespace {

constexpr std::string_view kPrefix = "__BTF_ID__";
constexpr std::string_view kSeparator = "__";
constexpr std::string_view kSet = "set";
constexpr size_t kMostAddresses = 100;

struct Kind {
  std::string_view word;
  BtfIdTable BtfIds::* table;
};

constexpr Kind kKinds[] = {
    {"struct", &BtfIds::structs},
    {"union", &BtfIds::unions},
    {"typedef", &BtfIds::typedefs},
    {"func", &BtfIds::funcs},
};

/// The NAME of "__NAME__SUFFIX".
std::optional<std::string_view> get_id(std::string_view text) {
  if (text.size() <= kSeparator.size()) return std::nullopt;
  text.remove_prefix(kSeparator.size());
  // Cuts after the last underscore, which drops the suffix. "__tcp_sock__12" becomes
  // "tcp_sock__12", then "tcp_sock__", and finally "tcp_sock". With no underscore left, `rfind`
  // gives npos, npos + 1 wraps to 0, and the empty text is refused below.
  text = text.substr(0, text.rfind('_') + 1);
  if (!text.ends_with(kSeparator)) return std::nullopt;
  text.remove_suffix(kSeparator.size());
  return text;
}

Result<> add_symbol(BtfIdTable& table, const Kind& kind, const char* text, const GElf_Sym& symbol) {
  const auto name = get_id(text + kind.word.size());
  if (!name) return failure("FAILED to parse symbol name: %s", text);

  BtfId& record = table.add(*name);
  // Tested before the push, so a name takes 100 addresses and the 101st fails.
  if (record.addresses.size() == kMostAddresses) {
    return failure("FAILED symbol %s crossed the number of allowed lists", record.name.c_str());
  }
  record.addresses.push_back(symbol.st_value);
  ++table.pending;
  return {};
}

Result<> add_set(BtfIdTable& sets, const char* text, const GElf_Sym& symbol) {
  // A set's name is all that follows "set__"; unlike in `add_symbol`, no suffix is cut off.
  constexpr size_t kNameStart = kSet.size() + kSeparator.size();
  if (std::string_view(text).size() <= kNameStart) {
    return failure("FAILED to parse set name: %s", text);
  }
  const char* const name = text + kNameStart;
  const uint64_t words = symbol.st_size / sizeof(int32_t);

  BtfId& set = sets.add(name);
  // A symbol under four bytes has no words, and would make `words - 1` wrap. A set that already
  // has an address is a duplicate.
  if (words == 0 || !set.addresses.empty()) {
    return failure("FAILED malformed data for set '%s'", name);
  }
  // One word of the set is not an identifier: a symbol of 16 bytes has 4 words and so holds 3.
  set.id = words - 1;
  set.addresses.push_back(symbol.st_value);
  return {};
}

/// `text` is the symbol's name after the prefix.
Result<> add(BtfIds& ids, const char* text, const GElf_Sym& symbol) {
  const std::string_view words = text;
  // No kind's word begins another's, so the order of the tests does not matter.
  for (const Kind& kind : kKinds) {
    if (words.starts_with(kind.word)) return add_symbol(ids.*kind.table, kind, text, symbol);
  }
  if (words.starts_with(kSet)) return add_set(ids.sets, text, symbol);
  return failure("FAILED unsupported prefix %s", text);
}

std::unexpected<std::string> unreadable(size_t index) {
  return failure("FAILED cannot read symbol(%zu): %s", index, elf_errmsg(-1));
}

}  // namespace

Result<> symbols_collect(const Object& object, BtfIds& ids) {
  const GElf_Shdr& table = object.symbols->header;
  // Also guarantees a nonzero entry size for the division below. The caller must have checked that
  // `symbols` and `ids` are not null.
  if (table.sh_entsize != gelf_fsize(object.file.elf(), ELF_T_SYM, 1, EV_CURRENT)) {
    return failure("FAILED get section(%d) header", object.symbols->index);
  }
  Elf_Data* const far_sections = object.symbol_sections ? object.symbol_sections->data : nullptr;

  for (size_t index = 0; index < table.sh_size / table.sh_entsize; ++index) {
    GElf_Sym symbol;
    Elf32_Word section = 0;
    if (!gelf_getsymshndx(object.symbols->data, far_sections, static_cast<int>(index), &symbol,
                          &section)) {
      return unreadable(index);
    }
    // An index too large for `st_shndx` comes from the extended table, through `section`. For
    // ordinary symbols `st_shndx` itself is the index.
    if (symbol.st_shndx < SHN_LORESERVE) section = symbol.st_shndx;
    if (static_cast<int>(section) != object.ids->index) continue;

    const char* const name = elf_strptr(object.file.elf(), table.sh_link, symbol.st_name);
    if (!name) return unreadable(index);
    if (!std::string_view(name).starts_with(kPrefix)) continue;
    if (auto added = add(ids, name + kPrefix.size(), symbol); !added) return added;
  }
  return {};
}

}  // namespace idpatcher
