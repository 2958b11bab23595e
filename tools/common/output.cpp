// Writing beside the target and renaming. Several outputs are committed
// together: each file replaced is first kept under a second name (a hard
// link, or where the file system has none, a rename), so that a rename
// that fails part way can put back every file it has replaced. The ending
// signals wait meanwhile.
#include "common/output.h"

#include "common/fail.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool standard_output(const std::string& target) { return target == "-" || target == "/dev/stdout"; }

// The target's permissions when it exists; -1 for a name not yet taken.
int check_target(const std::string& target)
{
    struct stat st;
    if (lstat(target.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return -1;
        fail("cannot write %s: %s", target.c_str(), strerror(errno));
    }
    if (S_ISLNK(st.st_mode))
        fail("cannot write %s: it is a symbolic link, which is left as it is", target.c_str());
    if (S_ISDIR(st.st_mode))
        fail("cannot write %s: it is a directory", target.c_str());
    if (!S_ISREG(st.st_mode))
        fail("cannot write %s: it is not a regular file (a device, a FIFO or a socket)",
             target.c_str());
    return int(st.st_mode & 07777);
}

// NAME.XXXXXX beside the target, NAME cut short where the whole would be
// longer than a file name can be.
std::string temporary_pattern(const std::string& target)
{
    const size_t slash = target.rfind('/');
    const size_t base = slash == std::string::npos ? 0 : slash + 1;
    constexpr size_t SUFFIX = 7;  // ".XXXXXX"
    return target.substr(0, base + std::min(target.size() - base, size_t(NAME_MAX) - SUFFIX)) +
           ".XXXXXX";
}

// A free name beside path, for a second link to it.
std::string free_name_beside(const std::string& path)
{
    std::string name = temporary_pattern(path);
    const int fd = mkstemp(name.data());
    if (fd == -1)
        return "";
    close(fd);
    unlink(name.c_str());
    return name;
}

}  // namespace

output open_output(const std::string& target)
{
    // a file-size limit fails a write, rather than ending the run
    signal(SIGXFSZ, SIG_IGN);
    output out;
    if (standard_output(target))
        return out;
    const int mode = check_target(target);
    out.target = target;
    out.temporary = temporary_pattern(target);
    {
        // a signal between making the file and listing it would leave it
        signals_held held;
        out.fd = mkstemp(out.temporary.data());
        if (out.fd != -1)
            remove_on_failure(out.temporary);
    }
    if (out.fd == -1)
        fail("cannot write %s: %s", target.c_str(), strerror(errno));
    mode_t permissions = mode_t(mode);
    if (mode < 0) {  // as any new file, not mkstemp's 0600
        const mode_t mask = umask(0);
        umask(mask);
        permissions = 0666 & ~mask;
    }
    if (fchmod(out.fd, permissions) != 0)
        fail("cannot write %s: %s", target.c_str(), strerror(errno));
    return out;
}

const char* output_name(const output& out)
{
    return out.target.empty() ? "the standard output" : out.target.c_str();
}

void put(output& out, std::string_view bytes)
{
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t wrote = write(out.fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            fail("cannot write %s: %s", output_name(out), strerror(wrote < 0 ? errno : ENOSPC));
        done += size_t(wrote);
    }
}

void commit_outputs(std::vector<output>& outs)
{
    for (output& out : outs) {
        if (out.temporary.empty())
            continue;
        if (close(out.fd) != 0)
            fail("cannot write %s: %s", out.target.c_str(), strerror(errno));
        out.fd = -1;
        check_target(out.target);  // as it is now, not as it was when the run began
    }
    struct placed {
        const output* out;
        std::string old;  // the file it replaced, kept under a second name; empty for none
    };
    std::vector<placed> done;
    std::string error;
    {
        signals_held held;
        for (const output& out : outs) {
            if (out.temporary.empty())
                continue;
            placed p{&out, ""};
            struct stat st;
            if (outs.size() > 1 && lstat(out.target.c_str(), &st) == 0) {
                p.old = free_name_beside(out.target);
                if (p.old.empty() || (link(out.target.c_str(), p.old.c_str()) != 0 &&
                                      rename(out.target.c_str(), p.old.c_str()) != 0)) {
                    error = out.target + ": " + strerror(errno);
                    break;
                }
            }
            if (rename(out.temporary.c_str(), out.target.c_str()) != 0) {
                error = out.target + ": " + strerror(errno);
                if (!p.old.empty())
                    rename(p.old.c_str(), out.target.c_str());
                break;
            }
            keep_file(out.temporary);
            done.push_back(p);
        }
        if (!error.empty())
            for (auto p = done.rbegin(); p != done.rend(); p++)
                if (p->old.empty())
                    unlink(p->out->target.c_str());
                else
                    rename(p->old.c_str(), p->out->target.c_str());
        else
            for (const placed& p : done)
                if (!p.old.empty())
                    unlink(p.old.c_str());
    }
    if (!error.empty())
        fail("cannot write %s%s", error.c_str(),
             done.empty() ? "" : "; the outputs written before it are as they were");
}
