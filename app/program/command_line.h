#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

namespace vemu {

// What is wrong with a command line, as the user reads it.
class Refusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The one rule every program's command line follows. Options go by name, in any order, each
// at most once. An option with a value takes it as the next argument or after "=" ("--scale 2",
// "--scale=2"); the value is never empty, and as the next argument never another option. A
// switch takes no value, not even after "=". Nothing else is taken: no unknown option, no
// argument that is not an option's value.
class CommandLine {
 public:
  // Reads an option's value; false when the value is not one the option takes. It may throw
  // Refusal to say more than the option's `needs`.
  using Take = std::function<bool(const std::string& value)>;

  // An option with a value; `needs` says what it takes ("a path", "a whole number from 1 to 8")
  // in "--NAME needs NEEDS, not 'VALUE'".
  CommandLine& option(const std::string& name, const std::string& needs, Take take);
  // A switch; `names` may give a short name first: "-h,--help".
  CommandLine& flag(const std::string& names, std::function<void()> take);

  // Every name it takes, short ones too, in the order they were described.
  std::vector<std::string> names() const;

  // Reads the arguments after the program's name; throws Refusal saying the first thing wrong.
  void parse(const std::vector<std::string>& arguments) const;

 private:
  struct Entry {
    std::string names;  // as CLI11 takes them
    std::string name;   // the long name, for messages
    std::string needs;  // empty for a switch
    Take take;
    std::function<void()> set;
  };
  const Entry* find(const std::string& name) const;
  void describe(CLI::App& app) const;
  void refuseWhatCli11Takes(const std::vector<std::string>& arguments) const;
  std::string missingValue(const std::string& last) const;

  std::vector<Entry> entries_;
};

// The exit status for bad arguments.
constexpr int badArgumentsStatus = 2;

// Tells on stderr what is wrong with the command line, as every program words it: what is
// wrong, the usage's first line (its synopsis) and where to read more; gives the status to exit
// with.
int refuseArguments(const std::string& program, const std::string& what, std::string_view usage);

}  // namespace vemu
