/*
 * Declares one inline function that only returns zero and does nothing else.
 */
#pragma once
inline int TestPaths() { return 0; }
