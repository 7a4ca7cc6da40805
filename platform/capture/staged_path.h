#pragma once

#include <string>

namespace vemu::capture {

// An output written under a temporary name beside its final one, so that a failed or
// interrupted capture leaves nothing half-written under the final name. commit() renames it
// into place; destroying it uncommitted removes it with everything written into it.
//
// A file replaces an existing file of the same name. A directory takes the place of nothing or
// of an empty directory: a directory that holds anything is refused, never overwritten.
class StagedPath {
 public:
  enum class Kind { file, directory };

  // Creates the temporary file or directory; throws CaptureError when the final path cannot be
  // written.
  StagedPath(Kind kind, std::string finalPath);
  ~StagedPath();
  StagedPath(const StagedPath&) = delete;
  StagedPath& operator=(const StagedPath&) = delete;

  // Where to write now.
  const std::string& path() const { return temporary_; }
  const std::string& finalPath() const { return final_; }
  // A path inside the staged directory.
  std::string inside(const std::string& name) const { return temporary_ + "/" + name; }

  void commit();

 private:
  void refuseUnfitTarget() const;

  Kind kind_;
  std::string final_;
  std::string temporary_;
  bool committed_ = false;
};

}  // namespace vemu::capture
