"""The commands behind ./dev. Only the standard library is used, as this code installs everything else."""
