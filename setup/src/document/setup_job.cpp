/*
 * Hands out the live atomic itself, valid only while the job exists.
 */
#include "document/setup_job.h"

Job::~Job() = default;

const std::atomic<std::int32_t>& Job::state() const
{
    return m_state;
}
