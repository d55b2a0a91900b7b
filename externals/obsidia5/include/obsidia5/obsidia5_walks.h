/* The stored values of a whole subtree in one call, for readers that would otherwise ask
 * for each item's type list, children and value list one call at a time. */
#ifndef OBSIDIA5_OBSIDIA5_WALKS_H
#define OBSIDIA5_OBSIDIA5_WALKS_H

#include <obsidia5/obsidia5.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One value: its item, its VID and its stored bytes, which are valid during the call only.
 * The visitor may read the tree but must not change it. */
typedef void (*OB5_ValueVisitor)(void* context, OB5_Item item, uint16_t vid, const void* bytes, uint32_t size);

/* Calls `visit` for every value of variable size (OB5_isVariableSize or
 * OB5_isLongVariableSize) of `start` and of the items below it: an item before its
 * children, children group by group in type list order and each group by index, an item's
 * values in OB5_getValueList's order. OB5_OK, or the failure for a detached or unknown start
 * item, a null visitor or a value whose bytes cannot be read (the walk stops there). */
int32_t OB5_visitVariableValues(OB5_Item start, OB5_ValueVisitor visit, void* context);

/* Calls `visit` for every value of `item` alone, of any size (an empty value with a size of
 * 0), in OB5_getValueList's order: the same VIDs and bytes as one OB5_getValueList and an
 * OB5_getValue for each, in one call. OB5_OK, or the failure for a detached or unknown item,
 * a null visitor or a value whose bytes cannot be read (the walk stops there). */
int32_t OB5_visitValues(OB5_Item item, OB5_ValueVisitor visit, void* context);

/* Calls `visit` for each child of `item` of the TID, by index, that holds a value of the
 * VID (an empty one with a size of 0), with that value's bytes: the children and bytes of
 * OB5_getItemCount, OB5_getItem and OB5_getValue for each, in one call. Children without
 * the value are passed over. OB5_OK, or the failure for a detached or unknown item, a null
 * visitor or a value whose bytes cannot be read (the walk stops there). */
int32_t OB5_visitChildValues(OB5_Item item, uint16_t tid, uint16_t vid, OB5_ValueVisitor visit, void* context);

/* The handles of the TID's children of `item`, by index: the children of OB5_getItemCount
 * and OB5_getItem for each, in one call. Copies min(count, capacity) handles and answers
 * the count; a null buffer gives the count. 0 for a detached or unknown item or, with a
 * buffer, a negative capacity. */
int32_t OB5_getItems(OB5_Item item, uint16_t tid, OB5_Item* buffer, int32_t capacity);

/* For each child of `item` of the TID, by index, the number of its own children of
 * `childTid`: OB5_getItem and OB5_getItemCount for each, in one call. Copies min(count,
 * capacity) numbers and answers the count of children; a null buffer gives that count. 0
 * for a detached or unknown item or, with a buffer, a negative capacity. */
int32_t OB5_getChildItemCounts(OB5_Item item, uint16_t tid, uint16_t childTid, int32_t* counts, int32_t capacity);

/* The first item of the TID below `start`, in pre-order, whose value of the VID holds a byte
 * other than 0; null when there is none (no such flag or count is set anywhere below) or on
 * failure. One walk, for readers that would otherwise ask every item. */
OB5_Item OB5_findNonZero(OB5_Item start, uint16_t tid, uint16_t vid);

/* One item met by OB5_visitItemsOfType: the item, its parent and the parent's TID. */
typedef void (*OB5_ItemVisitor)(void* context, OB5_Item item, OB5_Item parent, uint16_t parentTid);

/* Calls `visit` for every item of the TID below `start` (not `start` itself), in pre-order:
 * an item before its children, children group by group in type list order and each group by
 * index. These are the items a walk of OB5_getTypeList and OB5_getItems meets, in one call,
 * for readers that want one kind of item wherever it lies. The visitor may read the tree but
 * must not change it. OB5_OK, or the failure for a detached or unknown start item or a null
 * visitor. */
int32_t OB5_visitItemsOfType(OB5_Item start, uint16_t tid, OB5_ItemVisitor visit, void* context);

/* One question of OB5_findNonZeroEach: a TID, a VID and the answer. */
typedef struct OB5_NonZeroQuestion
{
    uint16_t tid;
    uint16_t vid;
    OB5_Item found;
} OB5_NonZeroQuestion;

/* OB5_findNonZero below `start` for each of `count` questions, in one walk that ends once
 * every question has its item: each `found` becomes the answer OB5_findNonZero gives for its
 * TID and VID. OB5_OK, or the failure for a detached or unknown start item, a negative count
 * or null questions with a count above 0; every answer is null on failure. */
int32_t OB5_findNonZeroEach(OB5_Item start, OB5_NonZeroQuestion* questions, int32_t count);

/* One value asked for by OB5_getValues: copies min(stored, size) bytes of the VID into
 * buffer, and `copied` becomes that count, 0 when the item lacks the value. */
typedef struct OB5_ValueRead
{
    uint16_t vid;
    void* buffer;
    size_t size;
    uint32_t copied;
} OB5_ValueRead;

/* OB5_getValue for each of `count` reads of `item`, in order, in one call: the same bytes
 * and counts, without resolving the item again for every value. OB5_OK, or the failure for
 * a detached or unknown item, a negative count, null reads with a count above 0, a null
 * buffer with a size above 0 or a value whose bytes cannot be read: the reads before the
 * failing one are done, and the count of that one and of every later one is 0. */
int32_t OB5_getValues(OB5_Item item, OB5_ValueRead* reads, int32_t count);

#ifdef __cplusplus
}
#endif

#endif
