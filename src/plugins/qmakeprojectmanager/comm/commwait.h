#pragma once

// Waits that keep the event loop running (and the CPU idle) for a fixed time.
class CommWait
{
public:
    static void wait(int milliseconds);

private:
    CommWait() = delete;
};
