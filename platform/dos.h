// SPDX-License-Identifier: ISC
/* dos.h: the DOS runtime services TAVRO is written against, and the host
 * rules behind them. One header for every host, the only module that knows
 * the host. Nothing here prints. These notes hold the rules that cross the
 * calls; each declaration says what its call does.
 *
 * What is where:
 * - dos.h, this contract; dosio.h, the stream helpers of the GIF readers,
 *   inline; host.h, what the variants share, private to the layer.
 * - common.cpp: the path split, the find record and the free-space counts,
 *   the same for every host.
 * - dos_posix.cpp and dos_win.cpp: each host's search, streams and device
 *   queries; the one opener of a file by its DOS path (openfile) is
 *   dos_posix.cpp's. ahead_posix.cpp: the POSIX look-ahead.
 *
 * State the layer keeps between calls, besides what the caller's records
 * hold (a find record owns its search in progress), on POSIX alone: the
 * directory the latest search that listed one left open (dos_posix.cpp),
 * and the look-ahead's table of files opened ahead, with whether it is at
 * work or resting (ahead_posix.cpp).
 *
 * The read path (doc/readpath.md and the code point here):
 * - The front end opens a file to be listed with fopenrd, naming what the
 *   stream is for (rduse), which sets its buffer; it sets no buffer
 *   itself. It measures the stream with a seek to its end, and the stream
 *   reads no byte past that offset, so a file that grows while it is read
 *   never shows more than its measured size.
 * - The walk begins with the header, whose verdict decides whether the
 *   file is read further; its read past the header tells the host that
 *   the header passed. Before its turn a file may be named with willread,
 *   so that a host that reads ahead can open it early. Each variant below
 *   says what its host makes of these.
 * - The GIF readers read only through the four stream helpers of dosio.h
 *   (getcu, freadu, freadptr, freadseek), on any stream opened for
 *   reading, with the same results on every host; dosio.h tells how.
 *
 * The interface, the same on every host:
 * - Paths: '\' and '/' both separate components, a run of separators counts
 *   as one, and a leading separator is the root of the current drive.
 * - The separator the program itself writes into a path is SEPARATOR, the
 *   host's own, so that other programs of the host can open the paths it
 *   lists. Paths as the user typed them are never rewritten.
 * - Drives: "X:" is a letter and a colon, either case; "C:x" and "C:" are
 *   relative to that drive's working directory. A letter that names no
 *   drive finds nothing and opens nothing.
 * - Names are found ignoring case: the entry spelled exactly as typed wins,
 *   otherwise the first directory entry equal to it when a-z and A-Z are
 *   folded together.
 * - findfirst/findnext with attribute 0 return ordinary files only. A name
 *   that DOS rules cannot name is no ordinary file: neither listed nor
 *   found as a plain name, so that every path made of a name found opens
 *   that file. Those are the names that hold a control character (a byte
 *   0x01 to 0x1F or 0x7F) or a backslash, which separates components, and
 *   the names that begin with a letter and a colon, which read as a drive.
 *   Other bytes, UTF-8 and a colon elsewhere included, come back as they
 *   stand.
 * - A directory that was opened but whose reading fails (an I/O error)
 *   gives READFAIL, never a short search that looks whole; so does a
 *   directory or a path that the system could not open or look up for a
 *   reason of its own (an I/O error, no handle left). A name that names
 *   nothing, or that the process may not search or read, is nothing
 *   found.
 * - fnsplit skips the blanks that lead a path, as DOS does; the search
 *   does not, so a host name that begins with a blank is still returned.
 * - "nul", in any case and as the whole path, names the discard device
 *   where a stream is reopened on it (freopen, as -f does with standard
 *   output); it is opened, never created or truncated. A stream opened
 *   for reading on "nul" reads the file of that name, as any name the
 *   directory search returned.
 * - Standard output, and a stream that freopen or fdopen makes for
 *   writing, is written in full buffers unless it writes to a terminal:
 *   a listing to a file, a pipe or a device that is no terminal, the
 *   discard device included, costs a system call a block, not one a line
 *   or a character.
 *
 * The POSIX variant:
 * - SEPARATOR is '/'.
 * - One drive, C:, holds the whole host tree: "C:\x" is "/x". Any other
 *   letter names no drive.
 * - Case is resolved one component at a time, only where the exact
 *   spelling does not exist. Names and paths are the host's, whole: no 8.3
 *   cut, no 80-character limit; a name has at most 255 bytes.
 * - Ordinary files are regular files and symbolic links to them, whose
 *   name does not begin with '.': never directories, devices, FIFOs,
 *   sockets or dangling links.
 * - Subdirectories are directories, never symbolic links to one; the
 *   identity of a directory is its device and inode. findsub opens one
 *   with openat on the held directory's handle, O_NOFOLLOW and
 *   O_DIRECTORY, and it must have the device and inode that fstatat gave
 *   its entry when it was listed (ff_id). Where the handles have run out
 *   there, the look-ahead closes the files it holds and holds fewer.
 * - The discard device is /dev/null, opened without O_CREAT or O_TRUNC;
 *   where that is not a character device, the open or reopen fails.
 * - A reading stream costs its open, the seek to its end, its reads and
 *   its close: it keeps its position itself, so ftell and the seek back to
 *   the start make no system call. A stream for the walk makes its first
 *   read of the header's HEADBUF bytes, so a file that the header's
 *   verdict refuses is read no further.
 * - A directory that cannot be opened, or a path whose stat fails, for
 *   any reason but ENOENT, ENOTDIR, ELOOP, ENAMETOOLONG, EACCES or EPERM
 *   (EIO, EMFILE, ENFILE, ENOMEM) is READFAIL. For findin, which walks
 *   a tree, a directory that is there but may not be read (EACCES,
 *   EPERM) is READFAIL too: the walk must tell that it is short. That it
 *   is there a stat of its path tells: a path that cannot be looked up
 *   (a directory on its way may not be searched) is NODIR, as a name
 *   that names nothing.
 * - A plain name there as typed costs one stat of its path, which
 *   therefore needs only the right to search its directories, not to read
 *   them. A name not there as typed (nor as a dangling link) is looked for
 *   in its directory, which must then be readable.
 * - Writing streams keep the C library's buffers: a terminal is written
 *   line by line, everything else in full buffers.
 * - The directory of a search that lists a directory (findfirst with
 *   wildcards, or findin) stays open once the search is done, until the
 *   next such search takes its place or aheadend closes it: one directory
 *   at most, besides a search in progress. A path opened for reading that
 *   is that search's path up to its last component (for findin, the
 *   directory's path as given), byte for byte, and a name (no separator,
 *   no drive) opens relative to that directory, as it was when searched:
 *   a directory renamed or replaced since still gives its own files. A
 *   name not there as spelled, and every other path, opens by its path.
 *   dirtake takes that directory from the search for its caller to hold:
 *   a path of its prefix and a name, given to fopenrd or willread with
 *   it, opens in it by the same rule, whatever searches came since.
 * - Look-ahead (ahead_posix.cpp tells how, and why its numbers; the
 *   manual page states them): once a read finds its page missing from
 *   the page cache, the files that willread names are opened ahead,
 *   non-blocking, as their own open would open them (openfile), and the
 *   kernel is asked (POSIX_FADV_WILLNEED) for their first page, which
 *   holds the header. A file is asked for whole only once its header has
 *   passed the selection, when a stream for the walk reads past the
 *   header. Only regular files are kept, within a count and the handles
 *   the process may still open less a margin. The open of such a file for
 *   reading, by the path its hint named, takes the handle kept, so a file
 *   removed or replaced after it was opened ahead is read as it was then.
 *   No thread is made: the kernel reads ahead.
 * - clockms is CLOCK_MONOTONIC, which the C library reads in the vDSO
 *   without a system call; termwidth is the terminal's TIOCGWINSZ.
 * The Windows variant:
 * - SEPARATOR is '\'.
 * - Drives are the real drives, and names are case-blind because the file
 *   system is. No name holds '*' or '?', so a path that findlit is given
 *   with them names nothing.
 * - Ordinary files are entries without the directory, hidden or system
 *   attribute, whose name the system opens as that entry: not a device
 *   name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, in any case and
 *   with any extension), which names the device in every folder, nor a
 *   name that ends in a dot or a blank, which the system cuts off. Only
 *   another system makes such entries.
 * - "nul" is the system's own device, through the C runtime's reopen; the
 *   system reserves the name in every folder, so no file of that name
 *   exists there to be read.
 * - Subdirectories are directories without the hidden or system
 *   attribute and without a reparse point (a junction or a link to a
 *   directory), whose name the system opens as that entry. No identity
 *   is given: without reparse points, no tree loops. findsub opens the
 *   subdirectory itself first, reparse points not followed: one that is
 *   a reparse point by then, or no directory, gives NODIR; its handle,
 *   which shares reading and writing but not deletion, is held while it
 *   is searched, so that it cannot be renamed or replaced meanwhile.
 *   dirtake holds no directory: names open by their paths. A findin whose
 *   search cannot start names no directory when the runtime says ENOENT,
 *   ENOTDIR or EINVAL, and is READFAIL otherwise.
 * - The runtime's search ends with ENOENT; any other failure of it is
 *   READFAIL. A search that cannot start is nothing found, whatever the
 *   reason: the runtime's error codes do not tell an I/O error apart. A
 *   last component with wildcards is asked of it as "*", which takes
 *   every entry: its own matching of a pattern, which also tries each
 *   entry's short name, is never used.
 * - The walk's first read fills its buffer: the C runtime reads as it
 *   is asked, so a file that the header's verdict refuses may have been
 *   read up to WALKBUF bytes deep.
 * - A reading stream denies writing to every other handle, so the file
 *   cannot change while it is open; a file that another program holds
 *   open for writing cannot be opened. The C runtime allocates the buffer
 *   fopenrd asks for, as it rounds the size, and frees it with the stream.
 * - No look-ahead: willread takes no hint, aheadend has nothing to close;
 *   a search's directory closes with its search.
 * - clockms is GetTickCount64, read from memory the system keeps up;
 *   termwidth is the width of the console's window.
 * - The terminal is the console. The C runtime buffers no stream on a
 *   character device, so standard output as the program starts, and each
 *   writing stream of freopen and fdopen that is not on the console, is
 *   given a buffer of 4096 bytes, the size the runtime gives a stream on a
 *   file; without it, output to NUL or to another device is written a
 *   character at a time. The console keeps the runtime's own rule, and
 *   shows each character as it is written.
 */
#ifndef DOS_H
#define DOS_H

#include <cstdint>
#include <cstdio>

namespace dos
{

struct ffhost; /* host search state, defined by the host layer */

/* The separator written between a directory and a name; each host variant
 * defines it. */
extern const char SEPARATOR;

/* The upper case of c in ASCII: a-z become A-Z, every other byte stays.
 * Every case-blind comparison of the program folds with this alone, so
 * that no locale changes what a name or an option matches. */
inline char
upper(char c)
{
	return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
}

/* Identity of an open directory: two directories with the same one are
 * one. All zero where the host gives none. */
struct dirid {
	uint64_t dev; /* the file system */
	uint64_t ino; /* the directory in it */
};

/* Find record of one directory search. The search in progress belongs to
 * the record: findfirst on a record ends its earlier search, and the
 * destructor ends the last one, so a search is never ended twice. */
struct ffblk {
	char ff_name[256] = {};    /* name of the entry found, as the
	                              directory holds it */
	int ff_attrib = 0;         /* FA_DIREC for a directory, else 0 */
	ffhost *ff_host = nullptr; /* search in progress, owned; null when
	                            none */
	dirid ff_id = {};          /* a directory's identity, links not
	                              followed; all zero for a file or where
	                              the host gives none */

	ffblk() = default;
	~ffblk();
	ffblk(const ffblk &) = delete;
	ffblk &operator=(const ffblk &) = delete;
};

/* Bits of the result of fnsplit. */
constexpr int WILDCARDS = 0x01; /* '*' or '?' in the name or extension */
constexpr int EXTENSION = 0x02; /* the extension part is not empty */
constexpr int FILENAME = 0x04;  /* the name part is not empty */
constexpr int DIRECTORY = 0x08; /* the directory part is not empty */
constexpr int DRIVE = 0x10;     /* the drive part is not empty */

/* Free-space record, as the DOS service fills it. */
struct dfree {
	uint16_t df_avail; /* available clusters */
	uint16_t df_total; /* total clusters */
	uint16_t df_bsec;  /* bytes per sector */
	uint16_t df_sclus; /* sectors per cluster; 0xFFFF: invalid drive */
};

/* Result of a search when what the directory holds is not known (the
 * notes say when). */
constexpr int READFAIL = -2;

/* Result of findin when its path names no directory: none is there,
 * something else is, or the path is too long or loops through links. A
 * directory that is there but cannot be opened (no permission, an I/O
 * error, no handle or memory left) gives READFAIL. */
constexpr int NODIR = -3;

/* Search attribute and ff_attrib bit of a directory, as DOS has it. */
constexpr int FA_DIREC = 0x10;

/* Starts a search for path, whose last component may hold '*' and '?'.
 * attrib 0 asks for ordinary files. A last component without wildcards
 * matches the one entry equal to it ignoring case, found by its path
 * alone, with no directory opened or read, when it is there as typed;
 * findnext then finds no other. A last component with wildcards lists
 * every ordinary file of the directory, whatever the pattern: the host
 * matches no pattern, so that no host's own matching decides which names
 * the listing sees, and its caller ("*.*" is what the expansion asks)
 * keeps the names its own rules take. Wildcards in a directory component,
 * an empty last component and an invalid drive find nothing. Entries come
 * in the directory's own order. Returns 0 with ff_name filled, -1 when
 * nothing is found, or READFAIL. */
int findfirst(const char *path, ffblk *ff, int attrib);

/* Starts a search for the one ordinary file that path names as it
 * stands: '*' and '?' anywhere in it are characters of a name, as in a
 * list of names that another program made. Otherwise as findfirst with
 * attrib 0 for a last component without wildcards. */
int findlit(const char *path, ffblk *ff);

/* Starts a search of every entry of the directory at dir, a DOS path
 * taken as it stands: a '*' or '?' in it is a character of a name, an
 * empty path is the current directory and a drive alone ("C:") that
 * drive's working directory; case is resolved as for findfirst. attrib 0
 * asks for the ordinary files of findfirst, FA_DIREC for its
 * subdirectories as well, which come with FA_DIREC in ff_attrib: entries
 * that are directories themselves, not links to one, whose name DOS rules
 * can name and does not begin with '.', so that a tree walked through it
 * never loops through a link. Entries come in the directory's own order.
 * Where id is not null it receives the directory's identity, by which a
 * walk tells a directory that is its own ancestor. Returns 0 with ff_name
 * filled, -1 when the directory holds no such entry, READFAIL, or NODIR. */
int findin(const char *dir, ffblk *ff, int attrib, dirid *id);

/* Next entry of the search of ff: 0 with ff_name filled, -1 at the end,
 * READFAIL when reading the directory failed before its end. */
int findnext(ffblk *ff);

/* A directory that a search read, held open by its caller once the search
 * is done, so that the names it gave are opened in it and its
 * subdirectories below it: the search's own host state. */
using dirh = ffhost;

/* Ends the search of ff and gives its directory to the caller, who frees
 * it with dirclose: null where ff has no search, and on a host that holds
 * no directory open. dirhold gives one more hold on d (null for null),
 * each freed with dirclose; the directory closes with the last. */
dirh *dirtake(ffblk *ff);
dirh *dirhold(dirh *d);
void dirclose(dirh *d);

/* The search of findin on the subdirectory name of the directory parent
 * (held with dirtake), which the paths of its names begin with prefix:
 * opened in parent, never through a link, and only while it is the
 * directory whose identity parent's search gave it (was, its ff_id; all
 * zero: any directory), so that a walk that opens each subdirectory with
 * it never leaves the tree it was given, whatever is renamed, replaced or
 * linked in it meanwhile. A name that is gone, a link or another
 * directory since gives NODIR. Where parent is null (a host that holds
 * none), the directory is opened by prefix, with the same rule. The
 * results of findin. */
int findsub(const dirh *parent, const char *name, const dirid *was,
            const char *prefix, ffblk *ff, int attrib, dirid *id);

/* Splits path into drive (letter and colon), directory (up to and including
 * the last separator), name and extension (the last '.' of the last
 * component and what follows), after skipping the path's leading blanks.
 * A last component of one or two dots belongs to the directory. Each
 * buffer must hold strlen(path) + 1 bytes; nothing is cut. Returns the
 * bits above. */
int fnsplit(const char *path, char *drive, char *dir, char *name, char *ext);

/* What a stream opened with fopenrd is for, which sets its buffer. */
enum rduse {
	RDHEAD, /* the signature and screen descriptor only: a buffer of
	           HEADBUF bytes, so that no read goes past them */
	RDWALK  /* the whole file, forward: a buffer of WALKBUF bytes, so
	           that its reads are few */
};
constexpr size_t HEADBUF = 13;
constexpr size_t WALKBUF = 262144;

/* Opens the file at a DOS path for reading, with the stream's buffer
 * already set for use; the buffer is the stream's own and goes with its
 * fclose. The stream never blocks on a FIFO or device: its open and its
 * reads return at once. in is a directory held with dirtake (the POSIX
 * variant says which paths open in it). Null on failure, with errno
 * telling why: ENOENT when nothing of that name is there any more (the
 * file, or a directory on its path, went away; on Windows the C runtime's
 * ENOENT), so that the caller can tell a file that went during the run
 * from one it could not open (no permission, an I/O error, no handle or
 * memory left: another errno). */
FILE *fopenrd(const char *path, rduse use, const dirh *in = nullptr);

/* Hint: the file at path will be opened for reading with fopenrd for use
 * and in, and read from its start, after the files of the hints before
 * it. 1 when the hint was taken (the file may now be open ahead, or could
 * not be and will be opened at its turn); 0 when no hint is taken now, so
 * the caller names the same file again later. Who hints a list ends it
 * with aheadend. */
int willread(const char *path, rduse use, const dirh *in = nullptr);

/* Ends a list: closes every file still open ahead, and the directory that
 * the latest search left open. */
void aheadend();

/* Opens a list of names for reading: "-" is standard input, anything
 * else the file at a DOS path, found as fopenrd finds it. The stream,
 * standard input included, is read byte for byte as the file holds them
 * (binary: no byte is translated or taken for the end), and may block, as
 * a pipe does until its writer writes. Null on failure. closelist closes
 * it, leaving standard input open. */
FILE *openlist(const char *path);
void closelist(FILE *fp);

/* Reopens fp on the file at a DOS path. Null on failure, after which fp
 * may be closed, as with the C library's reopen, and must not be used. */
FILE *freopen(const char *path, const char *mode, FILE *fp);

/* A stream on an open handle. A mode that writes ("w", "a", any "+") gives
 * a writing stream on any handle open for writing, whatever its access
 * mode; the handle's own append setting is kept. Null on failure. */
FILE *fdopen(int handle, const char *mode);

/* A new handle on the same open file: the handle, or -1. */
int dup(int handle);

/* Closes a handle: 0, or -1. */
int close(int handle);

/* Device information word (function 0) of a handle: for a character
 * device 0x80, with 0x01 and 0x02 added for a terminal; for a regular file
 * or pipe 0x02, the drive number of C:. -1 for a handle that is not open
 * or another function. */
int ioctl(int handle, int func);

/* Fills df for drive 0 (the default) or 3 (C:) from the file system of the
 * working directory: 512-byte sectors, the smallest power of two of sectors
 * per cluster (at most 32768) that fits the available clusters in 65535,
 * counts capped at 65535. Any other drive sets df_sclus to 0xFFFF. */
void getdfree(unsigned char drive, dfree *df);

/* fseek and ftell with a 64-bit offset. */
int fseek(FILE *fp, int64_t offset, int whence);
int64_t ftell(FILE *fp);

/* Milliseconds of a clock that only goes forward, from a start of the
 * host's choosing; a look at it costs no system call where the host can
 * (see the variants), so that a long run may look at it often. */
int64_t clockms();

/* The columns of the terminal on the handle (ioctl's 0x83), for a line
 * that a long run keeps rewriting there: its width, asked each time so
 * that a window resized meanwhile is seen, or 0 when the handle is no
 * terminal or the terminal does not tell. */
int termwidth(int handle);

} // namespace dos

#endif
