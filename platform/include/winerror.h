/* winerror.h: the system error codes that the layer returns. */
#ifndef VEK_WINERROR_H
#define VEK_WINERROR_H

/* The L suffix makes these constants long, which is 64 bits on some hosts, while LSTATUS is a
   32-bit LONG. Comparing the two still works because the status is widened without changing its
   value. */
#define ERROR_SUCCESS                 0L
#define NO_ERROR                      0L
#define ERROR_INVALID_FUNCTION        1L
#define ERROR_FILE_NOT_FOUND          2L
#define ERROR_PATH_NOT_FOUND          3L
#define ERROR_ACCESS_DENIED           5L
#define ERROR_INVALID_HANDLE          6L
#define ERROR_NOT_ENOUGH_MEMORY       8L
#define ERROR_INVALID_DATA            13L
#define ERROR_OUTOFMEMORY             14L
#define ERROR_WRITE_PROTECT           19L
#define ERROR_WRITE_FAULT             29L
#define ERROR_READ_FAULT              30L
#define ERROR_INVALID_PARAMETER       87L
#define ERROR_BUSY                    170L
#define ERROR_ALREADY_EXISTS          183L
/* Tells the caller to retry rather than give up: RegQueryValueExA leaves the needed size behind,
   so a second call with a buffer that large can succeed. */
#define ERROR_MORE_DATA               234L
/* Marks the normal end of a RegEnumKeyExA or RegEnumValueA loop, so callers test for it separately
   from real failures. */
#define ERROR_NO_MORE_ITEMS           259L
#define ERROR_KEY_DELETED             1018L
#define ERROR_BADDB                   1009L
#define ERROR_BADKEY                  1010L
#define ERROR_CANTOPEN                1011L
#define ERROR_CANTREAD                1012L
#define ERROR_CANTWRITE               1013L
#define ERROR_REGISTRY_CORRUPT        1015L
#define ERROR_REGISTRY_IO_FAILED      1016L
#define ERROR_INVALID_WINDOW_HANDLE   1400L
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#define ERROR_RESOURCE_LANG_NOT_FOUND 1815L

#endif
