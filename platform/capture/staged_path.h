#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace vemu::capture {

// An output of a capture and where it goes. A regular file or a directory is written under a
// temporary name beside its destination, so that a failed or interrupted capture leaves nothing
// half-written there, and put in place with the others by commitAll(). A device or a FIFO is
// written directly. A symbolic link is followed: its target is the destination, and a link to a
// directory counts as that directory.
//
// A file replaces an existing file. A directory takes the place of nothing or of an empty
// directory: a directory that holds anything is refused, never overwritten. What the user may
// not write (a read-only file, a directory without write permission) is refused, though a
// rename would only need its parent's permission; so is, for a user other than root, a file or
// directory that another user owns. What replaces a file or a directory keeps its owner, its
// group (where the user may give it) and its permission bits.
//
// A FIFO is opened when it is staged, which waits for its reader; the wait is told on
// `terminal` when there is one. It stays open until the output is done, so that the reader
// sees the end only then.
class StagedPath {
 public:
  // A seekable file is read back and rewritten while it is made: a regular file only.
  enum class Kind { file, seekableFile, directory };

  // Checks the destination and creates the temporary file or directory; throws OutputError
  // naming `path` when the destination cannot be written.
  StagedPath(Kind kind, std::string path, std::FILE* terminal = nullptr);
  // Uncommitted, it removes the temporary name with everything written into it.
  ~StagedPath();
  StagedPath(const StagedPath&) = delete;
  StagedPath& operator=(const StagedPath&) = delete;

  // Where to write now.
  const std::string& path() const { return temporary_; }
  // The path as given, for messages.
  const std::string& finalPath() const { return given_; }
  // A path inside the staged directory, and how a message names it.
  std::string inside(const std::string& name) const { return temporary_ + "/" + name; }
  std::string shownInside(const std::string& name) const { return given_ + "/" + name; }
  // A device or a FIFO: written in place, nothing to commit or remove.
  bool direct() const { return direct_; }

  // Throws OutputError when the destination can no longer take the output.
  void check() const;

 private:
  friend void commitAll(const std::vector<StagedPath*>& outputs);
  // Whether the destination is a device or a FIFO; throws OutputError when it cannot take the
  // output.
  bool writtenInPlace() const;
  void openFifo(std::FILE* terminal);
  void keepReplacedMode() const;
  void commit();
  void undo();
  void dropReplaced();

  Kind kind_;
  std::string given_;
  std::string destination_;  // the given path with its links followed
  std::string temporary_;
  bool direct_ = false;
  int fifo_ = -1;  // the FIFO held open from staging to the end
  bool committed_ = false;
  bool exchanged_ = false;  // the replaced file or directory now has the temporary name
};

// Checks every destination again, then puts every output in place. When one cannot be, those
// already in place are put back as they were and OutputError says why.
void commitAll(const std::vector<StagedPath*>& outputs);

// Whether two paths name the same destination: the same file where one exists, the same
// directory and name where none does.
bool sameDestination(const std::string& a, const std::string& b);

// "-" names standard output, which an output that is one file may be written to.
bool isStandardOutput(const std::string& path);
// How messages name standard output.
inline constexpr const char* standardOutputName = "standard output";
// A descriptor of its own on standard output, for the caller to close; throws OutputError when
// standard output is a terminal, which `what` ("raw video", "a GIF") is not for.
int openStandardOutput(const std::string& what);
// Throws OutputError when `fd`, the output `name`, is a terminal.
void refuseTerminal(int fd, const std::string& what, const std::string& name);

// Closes an abandoned temporary file and removes it. Freeing the blocks of a file of gigabytes
// takes seconds; a short-lived child process does it, so that a stopped capture ends at once.
void discardFile(int fd, const std::string& path);

}  // namespace vemu::capture
