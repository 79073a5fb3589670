// Interfaces of this subsystem that lower subsystems call.
// placeholder until deexcitation is built
