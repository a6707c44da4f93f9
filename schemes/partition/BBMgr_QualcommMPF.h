// "Qualcomm Multiple Partition style": up to 16 partitions in blocks; image
// block Start + k of a partition lands on the k-th good block of the
// partition on each socket; image blocks without partition data leave the
// program selection; a socket short of good blocks in a partition fails.
// The special mark table has one entry per spare byte.
#pragma once

#include "QmpPartitionScheme.h"

class BBMgr_QualcommMPF : public QmpPartitionScheme {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    using QmpPartitionScheme::QmpPartitionScheme;

    void Initialize() override;
    // Prints "BBMgr_QualcommMPF: dtor\n", returns the maps and the table.
    ~BBMgr_QualcommMPF() override;
};
