/* Reference records resolved one by one, for readers that already hold a record and would
 * otherwise ask its owner to find it again (see OB5_getReference in obsidia5.h). */
#ifndef OBSIDIA5_OBSIDIA5_RECORDS_H
#define OBSIDIA5_OBSIDIA5_RECORDS_H

#include <obsidia5/obsidia5.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The item one reference record (a TID 112 item) resolves to: what OB5_getReference answers
 * for the record's owner and reference id when the record is the first of that id. Null
 * when it names nothing; any other item is refused (OB5_E_INVALID_ARGUMENT). */
OB5_Item OB5_resolveRecord(OB5_Item record);

#ifdef __cplusplus
}
#endif

#endif
