/*
 * Gathers a stream's output in a string. private_data leads the static flush back to its
 * Collector; flush appends the bytes from start to cur and rewinds cur, so a second call of text()
 * adds nothing twice.
 */
#include "filter_collector.h"

namespace pstest {

Collector::Collector() {
    int index = PS_newfile("collector");
    stream_ = PS_fileptr(index);
    stream_->level = 0;
    stream_->flags = PS_STREAM_NOREAD;
    stream_->end = stream_->start + PS_STREAM_BUFFER;
    stream_->flush = flush;
    stream_->private_data = this;
}

Collector::~Collector() {
    // The slot may have been closed already or taken by another stream, so level and owner are
    // both checked before closing.
    if (stream_->level >= 0 && stream_->private_data == this) PS_closefile(PS_fileindex(stream_));
}

int Collector::flush(PSStream* s) {
    auto* self = static_cast<Collector*>(s->private_data);
    self->bytes_.append(reinterpret_cast<char*>(s->start), static_cast<size_t>(s->cur - s->start));
    s->cur = s->start;
    return 0;
}

std::string Collector::text() {
    flush(stream_);
    return bytes_;
}

}  // namespace pstest
