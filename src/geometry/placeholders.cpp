// Interfaces of this subsystem that lower subsystems call.
// placeholder until geometry is built
