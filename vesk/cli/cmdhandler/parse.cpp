#include "vesk/cli/cmdhandler/parse.h"

#include <CLI/App.hpp>
#include <CLI/Config.hpp>
#include <CLI/Formatter.hpp>
#include <algorithm>

#include "vesk/base/text.h"
#include "vesk/cli/cmdhandler/help.h"
#include "vesk/cli/cmdhandler/suggestions.h"
#include "vesk/i18n/messages.h"

namespace vesk::cli {
namespace {

using Words = std::vector<std::string>;

constexpr std::string_view kEndOfFlags = "--";

bool isFlag(std::string_view word) {
  return word.size() > 1 && word[0] == '-' && !ParseInteger<std::int64_t>(word);
}

void declare(CLI::App& app, const Flag& flag, Options& options) {
  const std::string names = Sprintf("%s,%s", flag.name, flag.letter);
  const auto bind = [&](auto field) {
    auto& value = options.*field;
    using Field = decltype(field);
    if constexpr (std::same_as<Field, Flag::Switch> || std::same_as<Field, Flag::Counter>) {
      app.add_flag(names, value);
    } else {
      app.add_option(names, value)->take_last();
    }
  };
  std::visit(bind, flag.field);
}

/// Turns "--user=x" and "-u=x" into two words. Left alone, CLI11 would take the word after an empty
/// "--user=" for its value, even if that is "--dry-run", and would read "--force=" as yes.
Result<Words> separateValues(const std::vector<Flag>& flags, const Words& words) {
  Words separated;
  bool literal = false;
  for (const std::string& word : words) {
    literal = literal || word == kEndOfFlags;
    const std::string name(Before(word, '='));
    const auto flag = std::ranges::find_if(
        flags, [&](const Flag& known) { return name == known.name || name == known.letter; });
    if (literal || !isFlag(name) || name == word || flag == flags.end()) {
      separated.push_back(word);
    } else if (flag->TakesValue()) {
      separated.insert(separated.end(), {name, word.substr(name.size() + 1)});
    } else if (word.ends_with('=')) {
      return Fail("flag needs an argument: %s", word);
    } else {
      separated.push_back(std::string(flag->name) + word.substr(name.size()));
    }
  }
  return separated;
}

/// Stores the flags' values, and returns the words that are neither known flags nor their values.
Result<Words> readFlags(const std::vector<Flag>& flags, const Words& words, Options& options) try {
  CLI::App app;
  app.set_help_flag();
  app.allow_extras();
  for (const Flag& flag : flags) declare(app, flag, options);
  app.parse(Words(words.rbegin(), words.rend()));
  return app.remaining();
} catch (const CLI::ArgumentMismatch&) {
  return Fail("flag needs an argument: %s", words.back());
} catch (const CLI::ParseError& error) {
  return Fail("invalid flag value: %s", error.what());
}

Result<Words> argumentsAmong(Words words) {
  const auto mark = std::ranges::find(words, kEndOfFlags);
  if (const auto flag = std::find_if(words.begin(), mark, isFlag); flag != mark) {
    return Fail("unknown flag: %s", *flag);
  }
  if (mark != words.end()) words.erase(mark);
  return words;
}

Result<> checkArguments(const Path& command, const Words& arguments) {
  if (!command->run) return SubcommandsRequiredWithSuggestions(*command, arguments);
  const auto [least, most] = command->arity;
  const std::size_t given = arguments.size();
  if (given >= least && given <= most) return {};
  if (most == 0) return Fail("%s takes no arguments, but got %q", command.Name(), arguments[0]);
  const auto format =
      least == most ? i18n::TranslatePlural("%s takes %d argument, but got %d",
                                            "%s takes %d arguments, but got %d", most)
                    : i18n::TranslatePlural("%s takes at most %d argument, but got %d",
                                            "%s takes at most %d arguments, but got %d", most);
  return Error(Sprintf(format, command.Name(), most, given));
}

}  // namespace

Path FindCommand(const Command& root, Words& words) {
  Path path(root);
  for (auto word = words.begin(); word != words.end() && *word != kEndOfFlags;) {
    if (const Command* child = path->Child(*word)) {
      path = path.Down(*child);
      word = words.erase(word);
    } else if (isFlag(*word)) {
      ++word;
    } else {
      break;
    }
  }
  return path;
}

Result<Options> ParseOptions(const Path& command, const Words& words) {
  std::vector<Flag> flags = command.InheritedFlags();
  flags.insert(flags.end(), command->flags.begin(), command->flags.end());
  flags.push_back(HelpFlag());

  Options options;
  const Words separated = VESK_TRY(separateValues(flags, words));
  options.arguments = VESK_TRY(argumentsAmong(VESK_TRY(readFlags(flags, separated, options))));
  if (!options.help) VESK_TRY(checkArguments(command, options.arguments));
  return options;
}

}  // namespace vesk::cli
