/*
 * Checks a program's arguments against described options, with CLI11 doing the splitting. option()
 * and flag() append entries. parse() then looks through the raw arguments for forms CLI11 would
 * read differently, builds a fresh CLI::App from the entries and lets it run their callbacks. What
 * CLI11 throws or leaves over comes out as a Refusal. Leftovers are looked at last, so callbacks
 * may already have run when an unexpected argument is refused.
 */
#include "app/program/command_line.h"

#include <algorithm>

#include <CLI/CLI.hpp>

#include <iostream>
#include <string_view>

namespace vemu {

namespace {

std::string nameOf(const std::string& argument) {
  return argument.substr(0, argument.find('='));
}

// CLI11 leaves what it did not take: the first of those is what is wrong.
std::string unexpected(const std::string& argument) {
  // A lone "-" counts as a plain argument; "--foo=3" is reported as "--foo".
  if (argument.starts_with('-') && argument != "-") return "unknown option " + nameOf(argument);
  return "unexpected argument '" + argument + "'";
}

void refuseRepeats(const std::string& name, const CLI::results_t& values) {
  if (values.size() > 1) throw Refusal(name + " is given twice");
}

}  // namespace

CommandLine& CommandLine::option(const std::string& name, const std::string& needs, Take take) {
  entries_.push_back({name, name, needs, std::move(take), {}});
  return *this;
}

CommandLine& CommandLine::flag(const std::string& names, std::function<void()> take) {
  // For "-h,--help" the text after the last comma is "--help"; without a comma, npos + 1 wraps to
  // 0 and the whole text is the name. A filled `set` is what marks an entry as a switch from here
  // on.
  entries_.push_back({names, names.substr(names.rfind(',') + 1), {}, {}, std::move(take)});
  return *this;
}

std::vector<std::string> CommandLine::names() const {
  std::vector<std::string> all;
  for (const Entry& e : entries_) {
    // After the last name `start` is one past the size, which ends the loop: for "-h,--help" it
    // goes 0, 3, 10.
    for (std::size_t start = 0; start <= e.names.size();) {
      const std::size_t end = std::min(e.names.find(',', start), e.names.size());
      all.push_back(e.names.substr(start, end - start));
      start = end + 1;
    }
  }
  return all;
}

const CommandLine::Entry* CommandLine::find(const std::string& name) const {
  for (const Entry& e : entries_) {
    // The commas on both sides make only whole names match, so "--hel" does not find "--help".
    if (("," + e.names + ",").find("," + name + ",") != std::string::npos) return &e;
  }
  return nullptr;
}

// What CLI11 reads otherwise: NAME= as NAME alone, which takes the next argument as the value;
// a switch's text after "="; and an option as the value of the one before it.
void CommandLine::refuseWhatCli11Takes(const std::vector<std::string>& arguments) const {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const std::size_t equals = argument.find('=');
    if (argument.starts_with('-') && equals != std::string::npos) {
      const Entry* e = find(argument.substr(0, equals));
      if (e && e->set) throw Refusal(e->name + " takes no value");
      if (e && equals + 1 == argument.size()) throw Refusal(e->name + " needs " + e->needs);
      continue;
    }
    const Entry* e = find(argument);
    // An option that comes last is left for CLI11 to fail on, and missingValue() then words it.
    if (!e || e->set || i + 1 == arguments.size()) continue;
    // Stepping over the value keeps it from being looked up as an option itself.
    const std::string& value = arguments[++i];
    if (value.starts_with("--")) {
      throw Refusal(e->name + " needs " + e->needs + ", not the option " + nameOf(value));
    }
  }
}

// An option left without its value ends the command line.
std::string CommandLine::missingValue(const std::string& last) const {
  const Entry* e = find(nameOf(last));
  if (e && !e->set) return e->name + " needs " + e->needs;
  return nameOf(last) + " needs a value";
}

// Every option collects all its uses, so that a second one is seen.
void CommandLine::describe(CLI::App& app) const {
  // Removes CLI11's built-in help option, whose names would clash with a "-h,--help" entry.
  app.set_help_flag();
  app.allow_extras();
  // Options copy these defaults when they are added, so this has to come before the loop.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  for (const Entry& e : entries_) {
    if (e.set) {
      const auto set = [&e](const CLI::results_t& values) {
        refuseRepeats(e.name, values);
        e.set();
        return true;
      };
      app.add_option(e.names, set)->expected(0);
      continue;
    }
    app.add_option(e.names, [&e](const CLI::results_t& values) {
      refuseRepeats(e.name, values);
      const std::string& value = values.front();
      if (value.empty()) throw Refusal(e.name + " needs " + e.needs);
      if (!e.take(value)) throw Refusal(e.name + " needs " + e.needs + ", not '" + value + "'");
      return true;
    });
  }
}

void CommandLine::parse(const std::vector<std::string>& arguments) const {
  refuseWhatCli11Takes(arguments);
  CLI::App app;
  describe(app);
  try {
    // CLI11 takes a vector of arguments from its back, hence the reversed copy. A Refusal thrown
    // by a callback is no CLI::Error and passes both handlers unchanged.
    app.parse(std::vector<std::string>(arguments.rbegin(), arguments.rend()));
  } catch (const CLI::ArgumentMismatch&) {
    throw Refusal(missingValue(arguments.back()));
  } catch (const CLI::Error& error) {
    throw Refusal(error.what());
  }
  if (!app.remaining().empty()) throw Refusal(unexpected(app.remaining().front()));
}

int refuseArguments(const std::string& program, const std::string& what, std::string_view usage) {
  const std::string_view synopsis = usage.substr(0, usage.find('\n'));
  std::cerr << program << ": " << what << '\n'
            << synopsis << "\n(" << program << " --help tells more)\n";
  return badArgumentsStatus;
}

}  // namespace vemu
