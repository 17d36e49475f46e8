// Statistics and regression engine.
