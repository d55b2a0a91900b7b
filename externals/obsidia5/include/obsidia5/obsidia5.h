/* The item/value storage engine.
 *
 * A session holds one tree of items. Every item has a type id (TID, 16 bits; the root
 * has TID 0), values keyed by value id (VID, 16 bits) in the order they were first set,
 * and children grouped by TID: the groups appear in the order their TID first got a
 * child, and each group is ordered by index.
 *
 * Handles are opaque numbers, never pointers into the engine: a handle whose item or
 * session is gone stays harmless. An item that was deleted (or whose session was
 * released) is "detached": OB5_isItemDetached answers 1 and every other call on it fails.
 *
 * Failures answer non-zero (status functions), null or 0 and record an error code and a
 * UTF-8 text in the session concerned; OB5_lastError/OB5_lastErrorString read them. A
 * failure that concerns no live session (a null or unknown handle) is recorded for the
 * calling thread instead, and OB5_lastError(NULL)/OB5_lastErrorString(NULL) read that.
 *
 * Texts are stored as UTF-8 followed by one NUL. "UTF-16" calls take wchar_t text
 * (32 bits on this platform; lengths count wchar_t units).
 *
 * Threads: calls that only read may run concurrently on one session while no thread
 * changes it. Different sessions are independent.
 */
#ifndef OBSIDIA5_OBSIDIA5_H
#define OBSIDIA5_OBSIDIA5_H

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OB5_SessionOpaque* OB5_Session;
typedef struct OB5_ItemOpaque* OB5_Item;
typedef struct OB5_ValueOpaque* OB5_Value; /* names (item, VID) */
typedef struct OB5_StreamOpaque* OB5_Stream;

/* The engine's own version, as the about box names it. The file format carries a version
 * of its own ("OBSIDIA v1", src/ob5_image.h), which does not follow this one. */
#define OB5_VERSION_MAJOR 5
#define OB5_VERSION_MINOR 0
#define OB5_VERSION_PATCH 0

/* Error codes of OB5_lastError; status functions return them too. */
#define OB5_OK 0
#define OB5_E_INVALID_ARGUMENT 1 /* null pointer, TID 0 child, unknown mode or flag */
#define OB5_E_INVALID_HANDLE 2   /* null or unknown session, item or value handle */
#define OB5_E_DETACHED 3         /* the item was deleted or its session released */
#define OB5_E_OUT_OF_RANGE 4     /* index or count outside what exists */
#define OB5_E_TOO_LARGE 5        /* a value above 2^32-1 bytes */
#define OB5_E_NOT_FOUND 6        /* a value, record or bookmark that does not exist */
#define OB5_E_WRONG_SESSION 7    /* an item of another session where the same is required */
#define OB5_E_REFUSED 8          /* the operation is not allowed on this item (the root) */
#define OB5_E_LIMIT 9            /* the engine ran out of handles or bookmark numbers */
#define OB5_E_OUT_OF_MEMORY 10
#define OB5_E_NOT_SUPPORTED 11
#define OB5_E_FILE 12            /* a system call on a file failed */
#define OB5_E_CORRUPT_FILE 13    /* a stored file or value failed its checks */
#define OB5_E_NEWER_FORMAT 14    /* a file written by a newer program */
#define OB5_E_FOREIGN_FORMAT 15  /* not a store file, or one of another program */
#define OB5_E_BUFFER_TOO_SMALL 16
#define OB5_E_INTERNAL 17        /* an unexpected fault inside the engine */

/* Location kinds of OB5_Location.kind. */
#define OB5_LOCATION_FILE 2       /* pointer: NUL-terminated wchar_t path */
#define OB5_LOCATION_DESCRIPTOR 4 /* handle: an open file descriptor */
#define OB5_LOCATION_MEMORY 8     /* size bytes at pointer */
#define OB5_LOCATION_STREAMED 0x20 /* flag: leave large values in the file */

/* A file, descriptor or memory block to read from or write to. 40 bytes, little-endian
 * on the platforms this builds for. */
typedef struct OB5_Location {
    uint32_t kind;
    uint32_t zero4;
    uint64_t size;
    union {
        const void* pointer;
        int64_t handle;
    };
    uint64_t zero24;
    uint64_t zero32;
} OB5_Location;

/* One open or save option: an id, a value or length, and a pointer. Unknown ids are
 * passed over. */
#define OB5_OPTION_FILE_KEY 2  /* accepted and passed over: the engine encrypts nothing */
#define OB5_OPTION_FILE_TYPE 3 /* save: value 1 stores file type 21, anything else 0 */
typedef struct OB5_Option {
    uint32_t id;
    uint32_t value;
    const void* pointer;
} OB5_Option;

#ifdef __cplusplus
static_assert(sizeof(OB5_Location) == 40, "OB5_Location is 40 bytes");
static_assert(offsetof(OB5_Location, kind) == 0, "kind at 0");
static_assert(offsetof(OB5_Location, size) == 8, "size at 8");
static_assert(offsetof(OB5_Location, pointer) == 16, "pointer or handle at 16");
static_assert(offsetof(OB5_Location, zero24) == 24, "zero at 24");
static_assert(offsetof(OB5_Location, zero32) == 32, "zero at 32");
static_assert(sizeof(OB5_Option) == 16, "OB5_Option is 16 bytes");
#else
_Static_assert(sizeof(OB5_Location) == 40, "OB5_Location is 40 bytes");
_Static_assert(sizeof(OB5_Option) == 16, "OB5_Option is 16 bytes");
#endif

/* ---- Sessions ---- */

/* A new empty session with reference count 0: the caller adds the first reference. */
OB5_Session OB5_newSession(void);
/* The new count; 0 on failure. */
int32_t OB5_addRefCount(OB5_Session session);
/* The remaining count; at 0 the session and all its items go away (a session that never
 * had a reference goes away too). The count never goes below 0. */
int32_t OB5_remRefCount(OB5_Session session);
OB5_Item OB5_getRoot(OB5_Session session);
OB5_Session OB5_getItemSession(OB5_Item item); /* adds no reference */

int32_t OB5_lastError(OB5_Session session);
/* Valid until the calling thread asks for another error text. Never null. */
const char* OB5_lastErrorString(OB5_Session session);

/* The process-wide folder for temporary files. */
int32_t OB5_setGlobalTempDir(const wchar_t* path);

/* A flag only: the engine records no undo. Initially 1. */
int32_t OB5_isUndoEnabled(OB5_Session session);
int32_t OB5_enableUndo(OB5_Session session, int32_t enable);

/* A pointer kept with the item for its client; never saved or copied. */
int32_t OB5_setClientPtr(OB5_Item item, void* clientPtr);
void* OB5_getClientPtr(OB5_Item item);

/* ---- Files and streams ---- */

/* Replaces the session's content with the store at the location: a file (kind 2), an open
 * descriptor (kind 4, read from offset 0 whatever its position; the engine keeps a
 * duplicate, so the caller may close its own) or memory (kind 8, copied). With the
 * streamed flag a file's large values stay in it and are read when asked for; memory is
 * always read whole. A failed open leaves the session as it was; after a successful one
 * the old content's items are detached, bookmarks are gone and the last error is 0. An
 * option list may be null only with a count of 0. */
int32_t OB5_open(OB5_Session session, const OB5_Location* location, const OB5_Option* options,
                 uint32_t optionCount);
/* Writes the store to a file (kind 2; replaced atomically, or left as it was on failure)
 * or into memory (kind 8; at least OB5_saveSize bytes, else nothing is written). A
 * streamed session may be saved over its own file. */
int32_t OB5_save(OB5_Session session, const OB5_Location* location, const OB5_Option* options,
                 uint32_t optionCount);
/* The exact byte count of a save; 0 on failure. The location is not needed and may be null. */
uint64_t OB5_saveSize(OB5_Session session, const OB5_Location* location);
/* The file type of the opened file (21 or 0); 0 for a new session. */
int32_t OB5_fileType(OB5_Session session);
/* 1 while values of the session stay in its file. */
int32_t OB5_isStreamed(OB5_Session session);
/* Loads every value still in the file and lets the file go. */
int32_t OB5_moveToRam(OB5_Session session);
int32_t OB5_moveItemToRam(OB5_Item item);
/* A read context for one reader; reads on different streams may run at once. Null only
 * when none can be made. */
OB5_Stream OB5_createStream(OB5_Session session);
/* Copies up to count bytes of the value from offset; returns the count copied. A stream
 * whose session was released reads nothing. */
uint32_t OB5_readStream(OB5_Stream stream, OB5_Value value, uint64_t offset, void* dst, size_t count);
int32_t OB5_destroyStream(OB5_Stream stream);

/* ---- Items ---- */

int32_t OB5_getItemCount(OB5_Item item, uint16_t tid);
OB5_Item OB5_getItem(OB5_Item item, uint16_t tid, int32_t index); /* null out of range */
/* Adds count children of the TID after the existing ones. TID 0 is refused. */
int32_t OB5_appendItems(OB5_Item item, uint16_t tid, int32_t count);
int32_t OB5_deleteItem(OB5_Item item); /* the root is refused */
int32_t OB5_deleteItems(OB5_Item item, uint16_t tid);
/* The child at index `from` among the TID's children ends at index `to`. */
int32_t OB5_moveItem(OB5_Item parent, uint16_t tid, int32_t from, int32_t to);
/* The item becomes the last child of its new TID. */
int32_t OB5_changeTid(OB5_Item item, uint16_t tid);
OB5_Item OB5_getParent(OB5_Item item); /* null at the root */
/* The TID (0 for the root) and, when index is not null, the index among the parent's
 * children of that TID (0 for the root, -1 on failure). */
uint16_t OB5_getTid(OB5_Item item, int32_t* index);
int32_t OB5_isItemDetached(OB5_Item item);
/* The TIDs that have children, in type list order; a null buffer gives the count. */
int32_t OB5_getTypeList(OB5_Item item, uint16_t* buffer, int32_t capacity);
uint16_t OB5_getTypeListItem(OB5_Item item, int32_t index); /* 0 out of range */
/* Every child at once: the type list into tids, each TID's child count into counts, and the
 * children's handles into children, TID after TID in type list order. Answers the type
 * list's length; the TIDs and counts past groupCapacity are left out, and so are the
 * children of those TIDs and the handles past childCapacity. Null buffers with capacity 0
 * give the length alone. */
int32_t OB5_getChildGroups(OB5_Item item, uint16_t* tids, int32_t* counts, int32_t groupCapacity,
                           OB5_Item* children, int32_t childCapacity);

/* ---- Values ---- */

/* Type code of a VID (0 none, 1 boolean, 2 u8, 3 u16, 4 u32, 5 real, 6 date, 7 short text,
 * 8 long text, 9 data block, 10 record address, 11 version, 12 u64). */
int32_t OB5_vidType(uint16_t vid);
/* Declared byte size of a VID; 0 for variable sizes. The flag is ignored. */
uint32_t OB5_vidSize(uint16_t vid, int32_t flag);
int32_t OB5_isVariableSize(uint16_t vid);
int32_t OB5_isLongVariableSize(uint16_t vid);

/* size 0 stores the VID's declared size, or when that is 0 the bytes up to and including
 * the first NUL. At most 2^32-1 bytes. */
int32_t OB5_setValue(OB5_Item item, uint16_t vid, const void* data, size_t size);
/* OB5_setValue that also tells through changed (may be null) whether the item now holds
 * other bytes under vid than before: 1 when the value was absent or differed, else 0 (also
 * when the write fails). Spares a writer that must know it a read of the old bytes. */
int32_t OB5_setValueNotingChange(OB5_Item item, uint16_t vid, const void* data, size_t size, int32_t* changed);
/* Copies min(stored, size) bytes and returns that count. */
uint32_t OB5_getValue(OB5_Item item, uint16_t vid, void* buffer, size_t size);
uint32_t OB5_getValueSize(OB5_Item item, uint16_t vid); /* 0 when absent or empty */
OB5_Value OB5_valueHandle(OB5_Item item, uint16_t vid); /* non-null while present */
int32_t OB5_deleteValue(OB5_Item item, uint16_t vid);   /* an absent value is no failure */
int32_t OB5_getValueList(OB5_Item item, uint16_t* buffer, int32_t capacity);
/* Stores a memory block (kind 8) or a whole file (kind 2) as VID 1063 with its byte count
 * as the 4-byte VID 1066; an empty block deletes both. Mode must be 0. */
int32_t OB5_insertData(OB5_Item item, const OB5_Location* block, int32_t mode);
/* The value's bytes, valid until that item's values change; null when absent. */
const void* OB5_getValuePtr(OB5_Item item, uint16_t vid);
/* Copies up to count bytes of the value from offset; returns the count copied. */
uint32_t OB5_readValue(OB5_Session session, OB5_Value value, uint64_t offset, void* dst, size_t count);
/* XXH3-64 of the value's bytes; 0 when absent. */
uint64_t OB5_getValueHash(OB5_Item item, uint16_t vid);

/* ---- Texts ---- */

/* Invalid UTF-8 sequences become U+FFFD. */
int32_t OB5_setUtf8(OB5_Item item, uint16_t vid, const char* text);
/* Surrogate pairs are joined, lone surrogates become U+FFFD. */
int32_t OB5_setUtf16(OB5_Item item, uint16_t vid, const wchar_t* text);
/* The text's length without its NUL (0 when absent or empty); copies min(length,
 * capacity) units and a NUL when room is left. Stored bytes end at their first NUL; bytes
 * that are not UTF-8 read as code page 1252. */
uint32_t OB5_getUtf8(OB5_Item item, uint16_t vid, char* buffer, size_t capacity);
uint32_t OB5_getUtf16(OB5_Item item, uint16_t vid, wchar_t* buffer, size_t capacity);

/* ---- Copy and compare ---- */

/* A deep copy of src appended as dst's last child of src's TID (sessions may differ). A
 * root src puts its values and children into dst and answers dst. */
OB5_Item OB5_copyItem(OB5_Item src, OB5_Item dst);
/* src's values (as OB5_copyValues) and copies of its children into dst. */
int32_t OB5_copyContents(OB5_Item src, OB5_Item dst);
/* Values of the same VID are replaced in place, the others appended in src's order. */
int32_t OB5_copyValues(OB5_Item src, OB5_Item dst);
int32_t OB5_copyValue(OB5_Item src, OB5_Item dst, uint16_t vid); /* fails when src lacks it */
int32_t OB5_areValuesEqual(OB5_Item a, OB5_Item b);              /* same VIDs, equal bytes */
int32_t OB5_isValueEqual(uint16_t vid, OB5_Item a, OB5_Item b);  /* both absent is equal */
int32_t OB5_isValueEquivalent(uint16_t vid, OB5_Item a, OB5_Item b); /* texts as decoded text */

/* ---- Search ---- */

/* The first child of the TID whose value equals the key of the VID's declared size; with
 * a declared size of 0 or a null key, the first child of the TID. */
OB5_Item OB5_findShallow(OB5_Item item, uint16_t tid, uint16_t vid, const void* key);
OB5_Item OB5_findShallowUtf8(OB5_Item item, uint16_t tid, uint16_t vid, const char* text);
OB5_Item OB5_findShallowUtf16(OB5_Item item, uint16_t tid, uint16_t vid, const wchar_t* text);
/* The same at any depth below the item, in pre-order. */
OB5_Item OB5_find(OB5_Item item, uint16_t tid, uint16_t vid, const void* key);
OB5_Item OB5_findUtf8(OB5_Item item, uint16_t tid, uint16_t vid, const char* text);
OB5_Item OB5_findUtf16(OB5_Item item, uint16_t tid, uint16_t vid, const wchar_t* text);

/* ---- References ---- */

/* A reference record is a TID 112 child holding VID 1052 (reference id, 2 bytes), VID 1024
 * (target TID, 2 bytes) and the key value copied from the target, in that order. */
int32_t OB5_createReference(OB5_Item item, uint16_t rid, uint16_t keyVid, OB5_Item target);
/* The first item in pre-order of the session with the record's TID and an equal key. */
OB5_Item OB5_getReference(OB5_Item item, uint16_t rid);
uint16_t OB5_getReferenceVid(OB5_Item item, uint16_t rid); /* the key VID; 0 when none */
/* The records that resolve to the target, in pre-order; flags must be 0. */
int32_t OB5_findAllReferences(OB5_Item target, OB5_Item* buffer, int32_t capacity, int32_t flags);

/* ---- Bookmarks ---- */

/* A number for the item, never reused within the session; 0 on failure. */
int32_t OB5_createBookmark(OB5_Item item);
/* The bookmarked item wherever it moved; null once it or the bookmark is gone. */
OB5_Item OB5_getBookmark(OB5_Session session, int32_t bookmark);
int32_t OB5_removeBookmark(OB5_Session session, int32_t bookmark);

#ifdef __cplusplus
}
#endif

#endif
