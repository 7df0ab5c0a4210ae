// A function the page's script calls: exported from the module under its
// plain C name.
#pragma once

#define PAGE_EXPORT(name) extern "C" __attribute__((export_name(name)))
