// "Generic Multiple Partition": the QMP partition settings and per-socket
// maps, but only the data blocks of the used partitions stay in the program
// selection (the host applies the selection without a commit), each
// partition's Start and data end are validated, and a fixed special mark at
// spare positions 0 and 5 is served on small pages only.  Base of "X-Loader
// Skip", "NFC MPF" and "Multiple Partition Uboot".
#pragma once

#include "QmpPartitionScheme.h"

class BBMgr_GenericMPF : public QmpPartitionScheme {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    using QmpPartitionScheme::QmpPartitionScheme;

    void Initialize() override;
    // 1 when a page's main area holds at most 512 words, else 0.
    int HasSpecialBBmark() override;
    // Prints "BBMgr_GenericMPF: dtor\n", returns the maps and the table.
    ~BBMgr_GenericMPF() override;
};
