#pragma once

class VCVideoConverter;

// What a converter tells the object that started it. Every member does nothing by default,
// so a delegate implements only what it listens for.
class VCVideoConverterDelegate
{
public:
    virtual ~VCVideoConverterDelegate() = default;

    // On the main thread after every run, finished, cancelled or failed alike (the
    // converter's state tells which); the converter is alive during the call.
    virtual void converterDidFinished(VCVideoConverter *converter) { (void)converter; }
    // On the thread that sent pause or resume.
    virtual void converterDidPaused(VCVideoConverter *converter) { (void)converter; }
    virtual void converterDidResume(VCVideoConverter *converter) { (void)converter; }
};
