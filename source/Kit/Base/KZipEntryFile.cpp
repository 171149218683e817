/*
 * Reads one zip entry from front to back. start sets up the keys, offsets and inflate state, read
 * then pulls bytes through readStored or inflateInto, and refill feeds inflate with decrypted
 * input. Position, CRC, cipher keys and the count of payload bytes read belong together, so start
 * resets them as a set. read gives no data until start has succeeded. seek is built from start and
 * read, and close hands the inflate state on for the thread's next file.
 */
#include "Kit/Base/KZipEntryFile.h"

#include "Kit/Base/KCrc32.h"
#include "Kit/Base/KSystem.h"

#include <algorithm>
#include <climits>
#include <zlib.h>

namespace {
// Compressed data is read from the archive in pieces of at most this much.
constexpr size_t kInputSize = 65536;
constexpr uint32_t kStored = 0;
} // namespace

// Setting up inflate (its state, its 32 KB window) costs as much as inflating
// a small file, so each thread keeps one spare for its next file.
struct KZipInflater {
    // Negative window bits select raw deflate: zip entries carry no zlib header or trailer, so
    // inflate checks no sum and read has to.
    KZipInflater() : input(kInputSize) { ready = inflateInit2(&stream, -MAX_WBITS) == Z_OK; }
    ~KZipInflater()
    {
        if (ready)
            inflateEnd(&stream);
    }
    z_stream stream {};
    std::vector<unsigned char> input;
    bool ready = false;
};

namespace {
thread_local std::unique_ptr<KZipInflater> t_spareInflater;

std::unique_ptr<KZipInflater> takeInflater()
{
    // The move leaves the slot null, so two files open on one thread never share a state; the
    // second makes its own.
    if (t_spareInflater)
        return std::move(t_spareInflater);
    auto inflater = std::make_unique<KZipInflater>();
    return inflater->ready ? std::move(inflater) : nullptr;
}

void giveBackInflater(std::unique_ptr<KZipInflater> inflater)
{
    // When the slot is taken, the inflater is freed as the parameter goes out of scope. The slot
    // is that of the closing thread, which need not be the one that opened the file.
    if (inflater && !t_spareInflater)
        t_spareInflater = std::move(inflater);
}
} // namespace

KZipEntryFile::KZipEntryFile(std::shared_ptr<const KArchiveSource> source, const KZipEntryInfo& info, std::string name,
    const KZipCipher& keys)
    : source_(std::move(source)), info_(info), name_(std::move(name)), initialKeys_(keys)
{
}

KZipEntryFile::~KZipEntryFile() { close(); }

unsigned char* KZipEntryFile::inputBuffer(size_t& capacity)
{
    // start keeps an inflater taken here, so bytes put in its buffer are still there when start
    // points next_in at them.
    if (!inflater_)
        inflater_ = takeInflater();
    if (!inflater_)
        return nullptr;
    capacity = inflater_->input.size();
    return inflater_->input.data();
}

bool KZipEntryFile::start(uint64_t dataOffset, size_t preloadedAt, size_t preloaded)
{
    if (!source_)
        return false;
    dataOffset_ = dataOffset;
    open_ = false;
    position_ = 0;
    crc_ = 0;
    payloadRead_ = 0;
    // Decrypting changes keys_, so each start, restarts by seek included, begins again from the
    // untouched copy.
    keys_ = initialKeys_;
    payloadOffset_ = dataOffset_;
    payloadSize_ = info_.compressedSize;
    if (info_.encrypted()) {
        unsigned char header[KZipCipher::kHeaderSize];
        if (payloadSize_ < sizeof header || source_->readAt(header, sizeof header, dataOffset_) != sizeof header) {
            fail("encryption header missing", 0);
            return false;
        }
        keys_.decrypt(header, sizeof header);
        // The check byte: the CRC's top byte, or the time's when sizes follow the data.
        uint8_t check = header[sizeof header - 1];
        // With CRC 0xA1B2C3D4 the check byte must be 0xA1; if flag 8 is set, a dosDate of
        // 0x5A216C20 also allows 0x6C.
        if (check != static_cast<uint8_t>(info_.crc >> 24) && !((info_.flags & 8) && check == static_cast<uint8_t>(info_.dosDate >> 8))) {
            KSystem::log("Resource: wrong archive password for '%s' in '%s'", name_.c_str(), source_->path().c_str());
            return false;
        }
        // The header counts in compressedSize: 112 bytes at offset 500 become a payload of 100
        // bytes at 512.
        payloadOffset_ += sizeof header;
        payloadSize_ -= sizeof header;
    }
    if (info_.method != kStored) {
        if (!inflater_)
            inflater_ = takeInflater();
        if (!inflater_) {
            fail("out of memory", 0);
            return false;
        }
        inflateReset(&inflater_->stream);
        // inflateReset leaves the input fields alone, so input left over from the inflater's
        // previous file has to be dropped here.
        inflater_->stream.avail_in = 0;
        if (preloaded > 0 && !info_.encrypted()) {
            inflater_->stream.next_in = inflater_->input.data() + preloadedAt;
            inflater_->stream.avail_in = static_cast<uInt>(preloaded);
            // Preloaded bytes count as read, so refill carries on right behind them.
            payloadRead_ = preloaded;
        }
    }
    open_ = true;
    return true;
}

bool KZipEntryFile::refill()
{
    uint64_t left = payloadSize_ - payloadRead_;
    if (left == 0)
        return false;
    std::vector<unsigned char>& input = inflater_->input;
    // A payload of 150000 bytes comes in as 65536, 65536 and 18928 when each read is full.
    size_t count = static_cast<size_t>(std::min<uint64_t>(left, input.size()));
    size_t got = source_->readAt(input.data(), count, payloadOffset_ + payloadRead_);
    if (got == 0)
        return false;
    // Only the bytes that arrived are decrypted, which keeps the keys in step with payloadRead_
    // after a short read.
    if (info_.encrypted())
        keys_.decrypt(input.data(), got);
    payloadRead_ += got;
    inflater_->stream.next_in = input.data();
    inflater_->stream.avail_in = static_cast<uInt>(got);
    return true;
}

size_t KZipEntryFile::readStored(unsigned char* out, size_t size)
{
    // Only encrypted stored entries come here; the cipher runs in order, so
    // reads are sequential (seek restarts and skips).
    size_t wanted = static_cast<size_t>(std::min<uint64_t>(size, payloadSize_ - payloadRead_));
    size_t got = source_->readAt(out, wanted, payloadOffset_ + payloadRead_);
    keys_.decrypt(out, got);
    payloadRead_ += got;
    return got;
}

size_t KZipEntryFile::inflateInto(unsigned char* out, size_t size)
{
    z_stream& stream = inflater_->stream;
    size_t produced = 0;
    while (produced < size) {
        stream.next_out = out + produced;
        // avail_out is narrower than size_t on 64-bit systems, so a very large request takes
        // several rounds.
        stream.avail_out = static_cast<uInt>(std::min<size_t>(size - produced, UINT_MAX));
        uInt asked = stream.avail_out;
        while (stream.avail_out > 0) {
            if (stream.avail_in == 0 && !refill())
                break;
            // With all the input here and room for all the output, inflate
            // writes straight into the caller's buffer without keeping a copy
            // of the last 32 KB for later calls.
            const bool last = payloadRead_ == payloadSize_ && position_ + produced + asked == info_.size;
            if (inflate(&stream, last ? Z_FINISH : Z_NO_FLUSH) != Z_OK)
                break; // the end of the stream, or damage
        }
        produced += asked - stream.avail_out;
        if (stream.avail_out > 0)
            break;
    }
    return produced;
}

size_t KZipEntryFile::read(void* buffer, size_t size)
{
    if (!open_)
        return 0;
    // Cuts the request to what the entry still holds, so producing less than size below can only
    // mean missing or damaged data, not a normal end.
    size = static_cast<size_t>(std::min<uint64_t>(size, info_.size - position_));
    auto* out = static_cast<unsigned char*>(buffer);
    size_t produced = info_.method == kStored ? readStored(out, size) : inflateInto(out, size);
    crc_ = KCrc32::update(crc_, out, produced);
    position_ += produced;
    if (produced < size)
        return fail("ends early or is damaged", produced);
    if (position_ == info_.size) {
        // Closing here makes later reads return 0 and the CRC check run once per pass. On a
        // mismatch this read returns 0 although the buffer has been filled.
        open_ = false;
        if (crc_ != info_.crc)
            return fail("checksum mismatch", 0);
    }
    return produced;
}

bool KZipEntryFile::seek(uint64_t position)
{
    if (!source_ || position > info_.size)
        return false;
    // open_ is also false after the last byte, so staying at the end must not count as a reason to
    // restart.
    if (position == position_ && (open_ || position == info_.size))
        return !failed_;
    // Compressed and encrypted data only read forwards: going back restarts.
    if (position < position_ || !open_) {
        if (!start(dataOffset_))
            return false;
    }
    unsigned char scratch[16384];
    // Skipping means reading, since keys, inflate state and CRC must pass over each byte. Going
    // from 50000 back to 20000 restarts, then reads 16384 and 3616 bytes.
    while (position_ < position) {
        size_t step = static_cast<size_t>(std::min<uint64_t>(sizeof scratch, position - position_));
        if (read(scratch, step) != step)
            return false;
    }
    return true;
}

void KZipEntryFile::close()
{
    // A second close finds no inflater and changes nothing. With source_ gone, seek and start
    // refuse from here on.
    giveBackInflater(std::move(inflater_));
    open_ = false;
    source_.reset();
}

size_t KZipEntryFile::fail(const char* what, size_t result)
{
    // Needs source_ for its path, so it must not be called after close. result is handed back so
    // that read can report the bytes it did get.
    KSystem::log("Resource: '%s' in '%s': %s", name_.c_str(), source_->path().c_str(), what);
    failed_ = true;
    open_ = false;
    return result;
}
