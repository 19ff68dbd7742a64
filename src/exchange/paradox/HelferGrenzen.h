#pragma once

// The limits kestrova-pxread sets on itself first thing, before it touches the table: a file
// that makes pxlib compute in circles or allocate without end must cost the user a message
// within seconds, not a hung import. The CPU limit comes in two steps: a few seconds for
// opening the table (header, field list, pxlib's own look at the blocks), then a budget that
// grows with the size of the files for sending the rows.

#include <QtGlobal>

namespace exchange::pxgrenzen {

/// CPU seconds for everything up to the first row.
inline constexpr int oeffnenSekunden = 5;
/// Memory the helper may allocate (heap and private mappings; the mapped table files do not
/// count). Far above what a table needs: values are copied a few times at most.
inline constexpr qint64 speicherBytes = qint64(1) << 30;

/// The most CPU seconds any table gets.
inline constexpr int hoechstensSekunden = 3600;
/// The hard CPU limit: the kernel's SIGKILL for a process the soft limit's signal did not end.
inline constexpr int hartSekunden = hoechstensSekunden + 5;

/// CPU seconds for the whole table: 10 plus one per 8 MB of .DB and .MB, many times what
/// reading them takes; at most hoechstensSekunden.
int rechenzeitFuer(qint64 dateiBytes);

/// Sets the limits on the calling process: a soft CPU limit of `sekunden` (reaching it ends
/// the process with pxstrom::exitRechenzeit), a hard one of `hoechstens` seconds (the
/// kernel's SIGKILL, should the process be stuck where the signal cannot reach it),
/// `speicher` bytes of data memory (0: none; sanitizer builds set none, as their shadow
/// memory would not fit) and no core file. False when the system refused a limit.
bool setzen(int sekunden, int hoechstens, qint64 speicher);

/// Moves the soft CPU limit to `sekunden` of CPU time in all (at most the hard limit).
bool rechenzeitSetzen(int sekunden);

/// Whether setzen() sets a memory limit in this build.
bool mitSpeichergrenze();

} // namespace exchange::pxgrenzen
