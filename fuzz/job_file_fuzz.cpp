// The job file nandjob reads: any bytes as the file's text, through the
// reader's own entry point, and the faults it reads planted as the runner
// plants them.  A text it cannot run must end in JobError with
// the file's name; any other exception, or a job that breaks the reader's
// promises (a present socket, a read socket that is present, operations, an
// image for a job that programs or verifies, maps of the device's blocks),
// is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FaultInjector.h"
#include "JobFile.h"
#include "fuzz_bench.h"

namespace {

void CheckJob(const nandjob::Job& job)
{
    using fuzz::Bench;
    if (!job.PresentDuts()) Bench::Finding("a job without a present socket");
    if (job.read_socket < 1 || job.read_socket > nandjob::kSockets || !job.sockets[job.read_socket - 1].present)
        Bench::Finding("a job whose read socket is not present");
    if (job.operations.empty()) Bench::Finding("a job without operations");
    if ((job.Does(nandjob::Operation::Program) || job.Does(nandjob::Operation::Verify)) && !job.image.given)
        Bench::Finding("a job that programs without an image");
    if (job.devices < 1 || job.devices > nandjob::kMaxDeviceSets) Bench::Finding("a job with a bad number of device sets");
    if (job.image.generated && (job.image.blocks < 1 || job.image.blocks > nandjob::kDeviceBlocks))
        Bench::Finding("a generated image of a bad size");
    for (const nandjob::MapSpec& map : job.maps)
        if (map.given && map.selected.size() != nandjob::kDeviceBlocks) Bench::Finding("a map not of the device's blocks");
    for (const nandjob::SocketSetup& socket : job.sockets) {
        // The faults as the runner plants them into a part.
        sim::FaultInjector faults;
        for (const nandjob::FaultEntry& fault : socket.faults) fault.plant(faults);
        for (const nandjob::BadBlock& bad : socket.bad_blocks) {
            if (bad.block >= nandjob::kDeviceBlocks) Bench::Finding("a bad block past the device");
            for (const nandjob::MarkPlace& mark : bad.marks)
                if (mark.page >= nandjob::kPagesPerBlock || mark.spare_byte >= nandjob::kSpareBytes)
                    Bench::Finding("a mark past the page");
        }
    }
}

}  // namespace

void fuzz::RunJobFileInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        CheckJob(nandjob::ParseJobText(text, "job.json", "/nonexistent"));
    } catch (const nandjob::JobError& e) {
        if (std::string(e.what()).rfind("job.json: ", 0) != 0)
            fuzz::Bench::Finding(std::string("an error that does not name the file: ") + e.what());
    }
}

NAND_FUZZ_ENTRY_POINTS(fuzz::RunJobFileInput, nullptr);
