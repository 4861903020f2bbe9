/*
 * Parses a GNU message catalogue and looks texts up in it. ParseMO takes over the bytes, has
 * openReader settle the byte order, then walks two parallel tables, of ids and of translations,
 * and maps one to the other as views of the bytes. The entry with the empty id is the header, from
 * which readInfo compiles the plural rule that NGettext evaluates later. ParseMO reads the file
 * through Reader, whose bounds check turns a bad offset into an error.
 */
#include "vesk/i18n/tolkat/catalog.h"

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>

#include "vesk/base/format.h"
#include "vesk/base/text.h"

namespace vesk::i18n::tolkat {
namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::size_t kHeaderSize = 36;
constexpr std::uint64_t kEntrySize = 8;

// Strings may share bytes, but a small file must not pass for millions of huge ones.
constexpr std::size_t kMaxSharing = 8;

/// Where a string lies in the file.
struct Extent {
  std::uint32_t length;
  std::uint32_t offset;
};

/// Checked access to the file, in its byte order.
struct Reader {
  std::string_view file;
  bool swapped = false;

  Result<std::string_view> read(std::uint64_t offset, std::size_t length) const {
    // In this order the subtraction cannot wrap, and offset and length are never added.
    if (offset > file.size() || length > file.size() - offset) return Error("unexpected EOF");
    return file.substr(offset, length);
  }

  Result<std::uint32_t> readNumber(std::uint64_t offset) const {
    std::uint32_t number = 0;
    // Copied, because the offset need not be aligned for a 32-bit number.
    std::memcpy(&number, VESK_TRY(read(offset, sizeof number)).data(), sizeof number);
    return swapped ? std::byteswap(number) : number;
  }

  Result<Extent> readExtent(std::uint32_t table, std::uint32_t index) const {
    // kEntrySize makes this 64-bit arithmetic: index 0x20000000 gives 2^32, which 32 bits would
    // wrap to 0.
    const std::uint64_t entry = table + (kEntrySize * index);
    return Extent{VESK_TRY(readNumber(entry)), VESK_TRY(readNumber(entry + 4))};
  }
};

/// The logger translates its lines, so it cannot be used from here.
void printDiagnostic(const std::string& text) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  std::array<char, 32> stamp{};
  std::strftime(stamp.data(), stamp.size(), "%Y/%m/%d %H:%M:%S", localtime_r(&now, &local));
  std::fprintf(stderr, "%s %s\n", stamp.data(), text.c_str());
}

/// Checks the file's magic number and version, and learns its byte order.
Result<Reader> openReader(std::string_view file) {
  Reader reader{file};
  const std::uint32_t magic = VESK_TRY(reader.readNumber(0));
  // The number above was read unswapped, so a file of the other byte order shows the magic
  // reversed.
  reader.swapped = magic == std::byteswap(kMagic);
  if (magic != kMagic && !reader.swapped) return Error(Sprintf("Wrong magic %d", magic));
  VESK_TRY(reader.read(0, kHeaderSize));

  const std::uint32_t version = VESK_TRY(reader.readNumber(4));
  // 0x00010002 is version 1.2 and is accepted; 0x00020000 is 2.0 and is refused.
  const std::uint32_t major = version >> 16U;
  const std::uint32_t minor = version & 0xffffU;
  if (major <= 1) return reader;
  printDiagnostic(Sprintf("major %d minor %d", major, minor));
  return Error(Sprintf("Unsupported version: %d.%d", major, minor));
}

/// The header's fields by lower-case key. A line without a colon continues the field before it.
std::map<std::string, std::string> headerFields(std::string_view header) {
  std::map<std::string, std::string> fields;
  std::string* current = nullptr;
  for (const auto raw_line : Split(header, '\n')) {
    const auto line = TrimSpace(raw_line);
    if (const auto colon = line.find(':'); colon != std::string_view::npos) {
      // The map's nodes do not move, so `current` stays valid while fields are added.
      current = &fields[ToLower(TrimSpace(line.substr(0, colon)))];
      *current = TrimSpace(line.substr(colon + 1));
    } else if (current != nullptr && !line.empty()) {
      current->append("\n").append(line);
    }
  }
  return fields;
}

}  // namespace

std::string_view Catalog::Gettext(std::string_view id) const {
  const auto entry = messages_.find(id);
  // For an entry with plural forms, this is the first form.
  return entry == messages_.end() ? id : Before(entry->second, '\0');
}

std::string_view Catalog::NGettext(std::string_view id, std::string_view plural_id,
                                   std::uint32_t count) const {
  if (const auto entry = messages_.find(id); entry != messages_.end()) {
    const auto forms = Split(entry->second, '\0');
    // Without a rule from the header, one takes form 0 and any other count form 1.
    const std::int64_t index = pluralforms_ ? pluralforms_->Eval(count) : std::int64_t{count != 1};
    // The rule comes from the file and may name a form that the entry lacks; the caller's own
    // texts then serve.
    if (index >= 0 && index < std::ssize(forms)) return forms[index];
  }
  return count == 1 ? id : plural_id;
}

Result<> Catalog::readInfo(std::string_view header) {
  constexpr std::string_view kKey = "plural=";
  auto fields = headerFields(header);
  const auto clauses = Split(fields["plural-forms"], ';');
  // The rule is taken from the second clause: "nplurals=2; plural=n != 1;" yields "n != 1". A
  // header without one is accepted and leaves pluralforms_ unset.
  if (clauses.size() < 2 || !clauses[1].contains(kKey)) return {};
  const auto expression = clauses[1].substr(clauses[1].find(kKey) + kKey.size());
  pluralforms_ = VESK_TRY(pluralforms::Compile(expression));
  return {};
}

Result<Catalog> ParseMO(std::string bytes) {
  Catalog catalog;
  // On the heap, so that the views in messages_ survive a move of the catalogue. A short string
  // held directly would move its characters to a new address.
  catalog.file_ = std::make_unique<const std::string>(std::move(bytes));
  const Reader reader = VESK_TRY(openReader(*catalog.file_));
  const std::uint32_t count = VESK_TRY(reader.readNumber(8));
  const std::uint32_t id_table = VESK_TRY(reader.readNumber(12));
  const std::uint32_t translation_table = VESK_TRY(reader.readNumber(16));

  std::size_t total = 0;
  // A count too large for the file ends in an error at the first table entry beyond its end, so
  // the file's size bounds the loop.
  for (std::uint32_t i = 0; i < count; ++i) {
    const Extent id_extent = VESK_TRY(reader.readExtent(id_table, i));
    const Extent extent = VESK_TRY(reader.readExtent(translation_table, i));
    const auto id = reader.read(id_extent.offset, id_extent.length);
    // An id outside the file ends the loop and keeps the entries so far, while a translation
    // outside it fails the parse.
    if (!id) break;
    const auto translation = VESK_TRY(reader.read(extent.offset, extent.length));
    total += id->size() + translation.size();
    // A file of 1000 bytes may refer to 8000 bytes of strings in all.
    if (total > kMaxSharing * reader.file.size()) return Error("the strings overlap");
    if (id->empty()) VESK_TRY(catalog.readInfo(translation));
    // "state\0states" is filed under "state", the id that NGettext looks up. The translation keeps
    // all its forms, and a repeated id replaces the earlier entry.
    catalog.messages_[Before(*id, '\0')] = translation;
  }
  return catalog;
}

}  // namespace vesk::i18n::tolkat
