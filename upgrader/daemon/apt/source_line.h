#pragma once

#include <string>
#include <vector>

namespace upgrader::daemon::apt {

/// One line of a package source list. A line that nothing has changed keeps its exact text.
class SourceLine {
 public:
  /// Any bytes will do: what is not in the strict one-line form is simply no repository.
  explicit SourceLine(std::string line);

  const std::string& line() const { return line_; }
  bool is_repo() const { return !type_.empty(); }
  bool is_enabled() const { return enabled_; }
  /// Whether both are repository lines alike in type, location, distribution and components, in
  /// any order: apt reads them as one source when both are enabled.
  bool has_same_source(const SourceLine& other) const;

  const std::string& type() const { return type_; }
  const std::string& uri() const { return uri_; }
  const std::string& dist() const { return dist_; }
  std::vector<std::string> components() const;
  const std::string& comment() const { return comment_; }

  /// Whether the location is one of the distribution's accepted repositories.
  bool is_whitelisted() const;

  /// These three answer whether the line changed. A pocket such as "-security" is kept.
  bool change_distribution(const std::string& from, const std::string& to);
  bool enable() { return set_enabled(true); }
  bool disable() { return set_enabled(false); }

 private:
  bool set_enabled(bool enabled);
  std::string to_string() const;

  std::string line_;
  bool enabled_ = false;
  std::string type_;
  std::string options_;
  std::string uri_;
  std::string dist_;
  std::string comps_;
  std::string comment_;
};

}  // namespace upgrader::daemon::apt
