/*
 * Formats messages and builds errors that keep their cause.
 */
#include "vesk/i18n/messages.h"

namespace vesk {

std::string Message::Format(FormatArgs args) const {
  return VSprintf(translated_ ? i18n::Translate(text_) : text_, args);
}

Error Message::ToError(FormatArgs args) const {
  const Error* cause = nullptr;
  for (const FormatArg& arg : args) {
    // Of several errors, the last becomes the cause.
    if (arg.AsError() != nullptr) cause = arg.AsError();
  }
  // This looks at the text as written, so a translation that drops the verb does not lose the
  // cause.
  if (cause == nullptr || !text_.contains("%w")) return Error(Format(args));
  return {Format(args), *cause};
}

Error Message::Wrap(FormatArgs args) const {
  const Error& cause = *std::rbegin(args)->AsError();
  std::string text = Format(args);
  // "couldn't promote dataset %q: " has one verb for two arguments, so the cause is appended.
  if (verbs_ < args.size()) text += Sprintf(ErrorFormat(), cause);
  return {std::move(text), cause};
}

}  // namespace vesk
