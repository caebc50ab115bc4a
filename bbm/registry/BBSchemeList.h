// The ordered registration list of every scheme family.
#pragma once

// Registers every built scheme in its listed order; the count registered.
int BBSchemeListRegister();
