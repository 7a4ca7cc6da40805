#include "platform/capture/staged_path.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <tuple>

#include "platform/png/output_error.h"

namespace vemu::capture {

namespace fs = std::filesystem;

namespace {

constexpr int maxLinks = 40;
// Below this a temporary file goes at once; above it, freeing its blocks is left to a child.
constexpr off_t largeFile = off_t{64} << 20;

// The permissions a file or directory created the ordinary way gets.
mode_t ordinaryMode(mode_t requested) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return requested & ~mask;
}

// "out/" names the directory out.
std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

fs::path parentOf(const fs::path& path) {
  return path.parent_path().empty() ? fs::path(".") : path.parent_path();
}

// The path with the links its last part names followed, the way open() follows them; a link to
// nothing gives the path it points to. A loop is left for stat() to report.
std::string followLinks(const std::string& path) {
  fs::path p = withoutTrailingSlashes(path);
  for (int i = 0; i < maxLinks; ++i) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::error_code error;
    const fs::path target = fs::read_symlink(p, error);
    if (error) break;
    p = withoutTrailingSlashes(target.is_absolute() ? target : parentOf(p) / target);
  }
  return p.string();
}

// ".", ".." and "/" name a directory by its place, not by a name it can be replaced under.
bool namedByPlace(const fs::path& path) {
  const fs::path name = path.filename();
  return name.empty() || name == "." || name == ".." || path == "/";
}

bool special(mode_t mode) {
  return S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode);
}

// DIR/.NAME.tmp-XXXXXX, the template for mkstemp and mkdtemp.
std::string temporaryTemplate(const fs::path& destination) {
  return (parentOf(destination) / ("." + destination.filename().string() + ".tmp-XXXXXX")).string();
}

// Closes every descriptor but two, so that nobody waiting for the end of a pipe waits for this.
void keepOnly(int a, int b) {
  const auto [low, high] = std::minmax(a, b);
  if (low > 0) ::close_range(0, static_cast<unsigned>(low) - 1, 0);
  if (high > low + 1)
    ::close_range(static_cast<unsigned>(low) + 1, static_cast<unsigned>(high) - 1, 0);
  ::close_range(static_cast<unsigned>(high) + 1, ~0U, 0);
}

}  // namespace

StagedPath::StagedPath(Kind kind, std::string path, std::FILE* terminal)
    : kind_(kind), given_(withoutTrailingSlashes(std::move(path))) {
  if (given_.empty()) throw OutputError("an empty path cannot be written");
  destination_ = followLinks(given_);
  direct_ = writtenInPlace();
  if (direct_) {
    temporary_ = destination_;
    openFifo(terminal);
    return;
  }
  std::string name = temporaryTemplate(destination_);
  if (kind_ != Kind::directory) {
    const int fd = ::mkstemp(name.data());
    if (fd < 0) failToWrite(given_);
    ::fchmod(fd, ordinaryMode(0666));
    ::close(fd);
  } else {
    if (!::mkdtemp(name.data())) failToWrite(given_);
    ::chmod(name.c_str(), ordinaryMode(0777));
  }
  temporary_ = name;
}

StagedPath::~StagedPath() {
  if (fifo_ >= 0) ::close(fifo_);
  if (committed_ || direct_ || temporary_.empty()) return;
  std::error_code ignored;
  fs::remove_all(temporary_, ignored);
}

void StagedPath::check() const {
  if (!direct_ && writtenInPlace()) failToWrite(given_, "it is now a device or a FIFO");
}

bool StagedPath::writtenInPlace() const {
  if (namedByPlace(destination_)) {
    failToWrite(given_, "name the output itself, not the root directory, . or ..");
  }
  struct stat st {};
  if (::stat(destination_.c_str(), &st) != 0) {
    if (errno != ENOENT) failToWrite(given_);
    return false;  // whether its directory takes it, creating the temporary name tells
  }
  const bool directory = S_ISDIR(st.st_mode);
  if (special(st.st_mode) && kind_ == Kind::file) return true;
  if (special(st.st_mode) && kind_ == Kind::seekableFile) {
    failToWrite(given_,
                "it is a device or a FIFO, and this output is finished by going back "
                "over what it wrote: give a file");
  }
  if (kind_ != Kind::directory && directory) failToWrite(given_, "it is a directory");
  if (kind_ == Kind::directory && !directory) failToWrite(given_, "it is not a directory");
  if (!directory && !S_ISREG(st.st_mode)) {
    failToWrite(given_, "it is neither a file, a directory, a device nor a FIFO");
  }
  std::error_code error;
  if (directory && !fs::is_empty(destination_, error)) {
    failToWrite(given_, "the directory exists and is not empty");
  }
  struct stat parent {};
  if (::stat(parentOf(destination_).c_str(), &parent) != 0) failToWrite(given_);
  if (directory && parent.st_dev != st.st_dev) failToWrite(given_, "it is a mount point");
  const uid_t me = ::geteuid();
  if ((parent.st_mode & S_ISVTX) && me != 0 && st.st_uid != me && parent.st_uid != me) {
    failToWrite(given_, "it belongs to another user in a directory that keeps it for them");
  }
  // Renaming needs only the parent's permission; what the user may not write is not replaced,
  // and the replacement keeps the owner, which only root can give another user's file.
  if (::faccessat(AT_FDCWD, destination_.c_str(), W_OK, AT_EACCESS) != 0) failToWrite(given_);
  if (me != 0 && st.st_uid != me) {
    failToWrite(given_, "it belongs to another user, who would lose it to a copy of yours");
  }
  return false;
}

// Without a reader, opening a FIFO for writing waits, and a non-blocking open says so. A stop
// signal ends the wait. Held open, it keeps its reader from seeing the end before the output's
// writer has opened it.
void StagedPath::openFifo(std::FILE* terminal) {
  struct stat st {};
  if (::stat(destination_.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) return;
  fifo_ = ::open(destination_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fifo_ < 0 && errno == ENXIO) {
    if (terminal) {
      std::fprintf(terminal, "waiting for a reader of the FIFO %s\n", given_.c_str());
      std::fflush(terminal);
    }
    fifo_ = ::open(destination_.c_str(), O_WRONLY | O_CLOEXEC);
  }
  if (fifo_ < 0) failToWrite(given_);
  // Its writer opens it again, at once now that the reader is there.
}

// As careful tools do, what replaces a file or a directory gets its owner, group and permission
// bits: the owner is the user's own or, for root, anyone's (see writtenInPlace); a group the
// user is not in stays the user's own.
void StagedPath::keepReplacedMode() const {
  struct stat st {};
  if (::stat(destination_.c_str(), &st) != 0) return;
  if (::chown(temporary_.c_str(), st.st_uid, st.st_gid) != 0) {
    [[maybe_unused]] const int ignored = ::chown(temporary_.c_str(), st.st_uid, gid_t(-1));
  }
  ::chmod(temporary_.c_str(), st.st_mode & 0777);
}

void StagedPath::commit() {
  if (direct_) return;
  keepReplacedMode();
  const char* from = temporary_.c_str();
  const char* to = destination_.c_str();
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) {
    committed_ = true;
    return;
  }
  if (errno == EEXIST && ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE) == 0) {
    committed_ = exchanged_ = true;
    return;
  }
  // A file system without the exchange: the replaced output cannot come back.
  if ((errno == EINVAL || errno == ENOSYS) && std::rename(from, to) == 0) {
    committed_ = true;
    return;
  }
  failToWrite(given_);
}

void StagedPath::undo() {
  if (!committed_) return;
  const char* from = destination_.c_str();
  const char* to = temporary_.c_str();
  if (exchanged_) {
    ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE);
  } else {
    std::rename(from, to);
  }
  committed_ = exchanged_ = false;
}

void StagedPath::dropReplaced() {
  if (!exchanged_) return;
  // What was replaced: a file, or a directory that was empty (should it hold anything now, it
  // stays under the temporary name).
  std::error_code ignored;
  fs::remove(temporary_, ignored);
  exchanged_ = false;
}

void commitAll(const std::vector<StagedPath*>& outputs) {
  for (const StagedPath* output : outputs) output->check();
  std::vector<StagedPath*> done;
  try {
    for (StagedPath* output : outputs) {
      output->commit();
      done.push_back(output);
    }
  } catch (const OutputError&) {
    for (auto i = done.rbegin(); i != done.rend(); ++i) (*i)->undo();
    throw;
  }
  for (StagedPath* output : outputs) output->dropReplaced();
}

bool sameDestination(const std::string& a, const std::string& b) {
  const auto identity = [](const std::string& path) {
    const fs::path destination = followLinks(path);
    struct stat st {};
    if (::stat(destination.c_str(), &st) == 0) {
      return std::tuple(st.st_dev, st.st_ino, std::string());
    }
    std::error_code error;
    fs::path parent = fs::weakly_canonical(fs::absolute(parentOf(destination), error), error);
    return std::tuple(dev_t{}, ino_t{},
                      (parent / destination.filename()).lexically_normal().string());
  };
  return identity(a) == identity(b);
}

bool isStandardOutput(const std::string& path) {
  return path == "-";
}

int openStandardOutput(const std::string& what) {
  refuseTerminal(STDOUT_FILENO, what, standardOutputName);
  const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) failToWrite(standardOutputName);
  return fd;
}

void refuseTerminal(int fd, const std::string& what, const std::string& name) {
  if (!::isatty(fd)) return;
  throw OutputError(what + " is not for a terminal: " +
                    (name == standardOutputName ? "send standard output to a file or a pipe"
                                                : "cannot write " + name));
}

void discardFile(int fd, const std::string& path) {
  struct stat st {};
  int parentGone[2] = {-1, -1};
  if (::fstat(fd, &st) == 0 && st.st_size > largeFile && ::unlink(path.c_str()) == 0 &&
      ::pipe(parentGone) == 0) {
    // The grandchild holds the file until this process has ended, then closes it: the last
    // close frees the blocks. The name is gone already.
    const pid_t child = ::fork();
    if (child == 0) {
      if (::fork() == 0) {
        ::setsid();
        keepOnly(fd, parentGone[0]);
        char byte;
        while (::read(parentGone[0], &byte, 1) < 0 && errno == EINTR) {
        }
        ::close(fd);
      }
      ::_exit(0);
    }
    ::close(parentGone[0]);  // the write end stays open for as long as this process lives
    if (child > 0) ::waitpid(child, nullptr, 0);
  }
  ::close(fd);
  ::unlink(path.c_str());
}

}  // namespace vemu::capture
