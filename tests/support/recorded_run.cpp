/*
 * Records the intro's operations as steps and recovers what the pages showed by playing the run
 * again. The constructor plays it once and fills the step list; the replay methods each build a
 * fresh host and intro from the same options and count operations to find their place in that
 * list. A step's index is therefore the link between the two runs, and replay checks that the
 * operations still agree.
 */
#include "support/recorded_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace vemu::test {

Steps where(const Steps& steps, const std::function<bool(const Step&)>& keep) {
  Steps chosen;
  std::copy_if(steps.begin(), steps.end(), std::back_inserter(chosen), keep);
  return chosen;
}

Steps in(const Steps& steps, Scene scene, std::string_view name) {
  return where(steps,
               [&](const Step& s) { return s.scene == scene && (name.empty() || s.name == name); });
}

// The result points into `steps`, so it is valid only while that vector lives and is not changed.
const Step* firstAfter(const Steps& steps, std::size_t index, std::string_view name) {
  const auto found = std::find_if(steps.begin(), steps.end(),
                                  [&](const Step& s) { return s.index > index && s.name == name; });
  return found == steps.end() ? nullptr : &*found;
}

namespace {

Step stepOf(const RecordingHost& host, std::size_t index, const Operation& op) {
  // The host's clock counts nanoseconds: 1'500'000'000 becomes 1.5 seconds.
  return {index,   host.scene(),         std::string(op.name),
          op.args, std::string(op.text), double(host.now()) * 1e-9};
}

// Whether the replay has come to the same operation as the run at this step.
bool expectSame(const Step& step, const Operation& op) {
  // An argument left out is NaN, which equals nothing.
  const bool sameArgs =
      std::equal(op.args.begin(), op.args.end(), step.args.begin(),
                 [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); });
  const bool same = op.name == step.name && sameArgs && op.text == step.text;
  EXPECT_TRUE(same) << "the replay is not the run it plays again: at step " << step.index << " "
                    << op.name << " instead of " << step.name;
  return same;
}

// A recording host that also shows each refresh boundary.
class RefreshingHost : public RecordingHost {
 public:
  using RecordingHost::RecordingHost;
  std::function<void()> onRefresh;

 protected:
  void refresh(std::int64_t) override {
    if (onRefresh) onRefresh();
  }
};

}  // namespace

RecordedRun::RecordedRun(VirtualHostOptions options)
    : host(options), intro(host, &host), options_(options) {
  // Must be set before run(), or the first operations would be missed. The list's size before the
  // push is the new step's index, starting at 0.
  host.onOperation = [this](const Operation& op) {
    steps.push_back(stepOf(host, steps.size(), op));
  };
  outcome = intro.run();
}

void RecordedRun::replay(const Steps& at,
                         const std::function<void(const Step&, const RecordingHost&)>& look) const {
  // A set, so steps given twice or out of order are shown once each, in the run's order.
  std::set<std::size_t> wanted;
  for (const Step& s : at) wanted.insert(s.index);
  RecordingHost again(options_);
  Intro replayed(again, &again);
  std::size_t index = 0;
  again.onOperation = [&](const Operation& op) {
    // The bounds test guards steps[index] if the replay runs longer than the recording. On a
    // mismatch expectSame reports the failure and the look is skipped.
    if (index < steps.size() && wanted.count(index) && expectSame(steps[index], op))
      look(steps[index], again);
    // Counts unwanted operations too, since the index is a place among all of them.
    ++index;
  };
  replayed.run();
  EXPECT_EQ(index, steps.size()) << "the replay is not the run it plays again";
}

void RecordedRun::replayRefreshes(
    const std::function<void(const Step*, const RecordingHost&)>& look) const {
  RefreshingHost again(options_);
  Intro replayed(again, &again);
  std::size_t begun = 0;
  again.onOperation = [&](const Operation&) { ++begun; };
  // After three operations have begun, the last one is step 2, hence the minus one.
  again.onRefresh = [&] { look(begun ? &steps.at(begun - 1) : nullptr, again); };
  replayed.run();
}

std::vector<Display::Page> RecordedRun::pagesBefore(const Steps& at, int k) const {
  std::vector<Display::Page> pages;
  // Copies the page, because the replay goes on drawing on it after the callback returns.
  replay(at, [&](const Step&, const RecordingHost& h) { pages.push_back(h.page(k)); });
  return pages;
}

}  // namespace vemu::test
