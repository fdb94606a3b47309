/*
 * Defines the shared call table, filled with the real calls by its default member initializers.
 */
#include "engine/system_calls.h"

TSystemCalls SystemCalls;
