// Stages of a run.
